// One thumbnail being made for the "thumbnail" provider: read (through a plain copy when the
// profile is encrypted), fitted to 285 x 345, turned by the picture's orientation; made on the
// global thread pool, finished from there.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QImage>
#include <QQuickImageResponse>
#include <QString>

// Always finishes: with the thumbnail, or with an error text and no image for a path that is
// no regular file or that no reader decodes. A plain copy made for the read is deleted on every
// path before the response finishes.
class ThumbnailAsyncImageResponse : public QQuickImageResponse, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static constexpr int Width = 285;
    static constexpr int Height = 345;

    ThumbnailAsyncImageResponse(const QString &path, const QSize &requestedSize);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override { return m_error; }

    // The thumbnail of the image; the file at the path tells its orientation and whether it is SVG.
    static QImage createThumbnail(const QString &path, const QImage &image);
    // The EXIF orientation (1 to 8) the reader finds in the file; 0 when it finds none.
    static int orientationOf(const QString &path);

    // The work, on any thread; emits finished.
    void run();

private:
    QString m_path;
    QImage m_image;
    QString m_error;
};
