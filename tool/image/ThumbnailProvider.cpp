#include "ThumbnailProvider.h"

#include "tool/image/ThumbnailAsyncImageResponse.h"

#include <QThreadPool>

QQuickImageResponse *ThumbnailProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    auto *response = new ThumbnailAsyncImageResponse(id, requestedSize);
    // The engine owns the response and deletes it after finished, which it always gets; the job
    // is the pool's (deleted after its run).
    auto *job = new ThumbnailJob(id);
    QObject::connect(job, &ThumbnailJob::made, response, &ThumbnailAsyncImageResponse::finishWith, Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(job);
    return response;
}
