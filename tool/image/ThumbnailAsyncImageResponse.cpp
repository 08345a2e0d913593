/*
 * Makes the thumbnail of a file. make decodes the file, through a temporary plain copy when files
 * are encrypted, and createThumbnail fits the picture into the Width x Height box and turns it
 * upright. Two runners share make: the response keeps the result for textureFactory and emits
 * finished, while ThumbnailJob passes it on in its own signal.
 */
#include "ThumbnailAsyncImageResponse.h"

#include "sdk/Content.h"
#include "sdk/Factory.h"
#include "tool/IFacadePort.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ThumbnailAsyncImageResponse)

ThumbnailAsyncImageResponse::ThumbnailAsyncImageResponse(const QString &path, const QSize &)
    : m_path(path) {}

QQuickTextureFactory *ThumbnailAsyncImageResponse::textureFactory() const {
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

// Gives the EXIF numbers 2 to 8, and 0 for a picture that needs no turn.
int ThumbnailAsyncImageResponse::orientationOf(const QString &path) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // The reader names the EXIF orientation as a transformation.
    switch (int(reader.transformation())) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 0;
    }
}

// The path must still be readable here: it is opened again for the orientation and the format,
// while image supplies the decoded pixels.
QImage ThumbnailAsyncImageResponse::createThumbnail(const QString &path, const QImage &image) {
    if (image.isNull())
        return {};
    const int orientation = orientationOf(path);
    // A strip beyond 5:1 either way fills the box and is cropped, as fitting it whole would leave
    // a thin line. 1000 x 100 has ratio 10 and is cropped; 1600 x 900 has about 1.78 and is shown
    // whole.
    const double ratio = double(image.width()) / image.height();
    const Qt::AspectRatioMode mode =
        ratio < 0.2 || ratio > 5 ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    QImage result;
    // An SVG is drawn anew from its shapes rather than scaled from pixels; image only lends its
    // format.
    if (QImageReader(path).format() == "svg") {
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            result = QImage(Width, Height, image.format());
            result.fill(Qt::transparent);
            QPainter painter(&result);
            renderer.setAspectRatioMode(mode);
            renderer.render(&painter);
        }
    }
    // Reached by raster pictures, and by an SVG the renderer could not load.
    if (result.isNull()) {
        // Transparency shows as white, as on a page.
        QImage flat(image.size(), image.format());
        flat.fill(Qt::white);
        {
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        }
        result = flat.scaled(Width, Height, mode, Qt::SmoothTransformation);
        // Expanding makes one side longer than the box; the left or top part is kept.
        if (mode == Qt::KeepAspectRatioByExpanding)
            result = result.copy(0, 0, Width, Height);
    }
    // The turn comes first and the mirroring second; the angles rely on that order. Orientation 4,
    // a top-to-bottom flip, is made of a half turn followed by a left-to-right mirror.
    if (orientation != 0) {
        QTransform turn;
        if (orientation == 3 || orientation == 4)
            turn.rotate(180);
        else if (orientation == 5 || orientation == 6)
            turn.rotate(90);
        else if (orientation == 7 || orientation == 8)
            turn.rotate(-90);
        result = result.transformed(turn, Qt::FastTransformation);
        if (orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7)
            result = result.mirrored(true, false);
    }
    return result;
}

ThumbnailAsyncImageResponse::Made ThumbnailAsyncImageResponse::make(const QString &path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {{}, u"not a file"_s};
    QString readable = path;
    QString copy;
    const IFacadePort *port = IFacadePort::instance();
    // If no plain copy can be made, readable stays the original path and the decode is tried on
    // that.
    if (port && port->filesEncrypted()) {
        if (const auto content = tavrel::Factory::get()->createContentFromFile(path.toStdString()))
            copy = QString::fromStdString(content->exportPlainFile());
        if (!copy.isEmpty())
            readable = copy;
    }
    QImage image(readable);
    // A failed first decode is tried again with the format named explicitly, when the reader can
    // tell one.
    if (image.isNull()) {
        const QByteArray format = QImageReader(readable).format();
        if (!format.isEmpty())
            image = QImage(readable, format.constData());
        else if (QMimeDatabase().mimeTypeForFile(readable).name().startsWith(u"video/"_s))
            image = QImage(readable);
    }
    Made made;
    // Uses readable, not path, so it has to run before the copy is removed.
    if (!image.isNull())
        made.image = createThumbnail(readable, image);
    // Every path: the plain copy goes before anyone hears of the result.
    if (!copy.isEmpty())
        QFile::remove(copy);
    if (made.image.isNull())
        made.error = u"no picture"_s;
    return made;
}

// The members are set before the signal, since the engine asks for the texture once finished is
// emitted. It is emitted for failures too, or the engine would go on waiting.
void ThumbnailAsyncImageResponse::finishWith(const QImage &image, const QString &error) {
    m_image = image;
    m_error = error;
    emit finished();
}

void ThumbnailAsyncImageResponse::run() {
    const Made made = make(m_path);
    finishWith(made.image, made.error);
}

void ThumbnailJob::run() {
    const ThumbnailAsyncImageResponse::Made made = ThumbnailAsyncImageResponse::make(m_path);
    // The local variable hides the signal of the same name, hence this->.
    emit this->made(made.image, made.error);
}
