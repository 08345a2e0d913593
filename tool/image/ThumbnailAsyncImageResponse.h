// One thumbnail being made for the "thumbnail" provider: read (through a plain copy when the
// profile is encrypted), fitted to 285 x 345, turned by the picture's orientation; made on the
// global thread pool, finished in the response's own thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QImage>
#include <QQuickImageResponse>
#include <QRunnable>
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

    // What the file gives: the thumbnail, else no image and the error text. Any thread.
    struct Made {
        QImage image;
        QString error;
    };
    static Made make(const QString &path);
    // Takes what was made and emits finished; in the response's thread.
    void finishWith(const QImage &image, const QString &error);
    // The work and its end in the calling thread.
    void run();

private:
    QString m_path;
    QImage m_image;
    QString m_error;
};

// The work of one response on the thread pool. It tells the response what it made through a
// queued signal, so finished is emitted in the thread that owns (and deletes) the response: a
// signal emitted here on the response itself raced with its deletion there, and a response
// gone by then (its view closed) is simply not told.
class ThumbnailJob : public QObject, public QRunnable {
    Q_OBJECT

public:
    explicit ThumbnailJob(const QString &path) : m_path(path) {}
    void run() override;

signals:
    void made(const QImage &image, const QString &error);

private:
    QString m_path;
};
