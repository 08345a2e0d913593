#include "ThumbnailProvider.h"

#include "tool/image/ThumbnailAsyncImageResponse.h"

#include <QThreadPool>

QQuickImageResponse *ThumbnailProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    auto *response = new ThumbnailAsyncImageResponse(id, requestedSize);
    // The engine owns the response; it is deleted only after finished, which run() always emits.
    QThreadPool::globalInstance()->start([response] { response->run(); });
    return response;
}
