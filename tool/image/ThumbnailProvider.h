// The image provider "thumbnail": a thumbnail of a local file by its absolute path; responses
// made on the global thread pool.
#pragma once

#include <QQuickAsyncImageProvider>

class ThumbnailProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *ProviderId = "thumbnail";
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};
