/*
 * Resolves an id to a resource file, renders it at the size targetSize works out and then tints
 * it. The id carries both the name and the colour, so resourcePath and tint each decode it and
 * take their own part. The folder is fixed at construction and no request changes any state.
 */
#include "ImageProvider.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>
#include <QUrlQuery>

DEFINE_ABSTRACT_OBJECT(ImageProvider)

namespace {
const QString Folder = u":/data/image/"_qs;
// Served from Folder even when the provider was built over another folder.
const QString Fallback = u"warning-circle.svg"_qs;

// The size to draw a picture of natural size `natural` for the request: the requested box with
// the aspect kept, or the natural size when nothing is requested.
QSize targetSize(const QSize &natural, const QSize &requested) {
    // Without a natural size there is no aspect to keep: the requested box is used as it is, or 32
    // x 32.
    if (natural.isEmpty())
        return requested.isValid() && !requested.isEmpty() ? requested : QSize(32, 32);
    if (requested.width() <= 0 && requested.height() <= 0)
        return natural;
    QSize box = requested;
    // A missing side is derived from the other: a natural 24 x 48 asked for with height 24 alone
    // gets width 24 * 24 / 48 = 12.
    if (box.width() <= 0)
        box.setWidth(natural.width() * box.height() / natural.height());
    if (box.height() <= 0)
        box.setHeight(natural.height() * box.width() / natural.width());
    // A very flat picture can round to nothing: 1000 x 10 in a 50 x 50 box gives 50 x 0, raised
    // here to 50 x 1.
    return natural.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage render(const QString &path, const QSize &requested) {
    if (path.endsWith(u".svg"_qs, Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        const QSize size = targetSize(renderer.defaultSize(), requested);
        // The SVG is drawn straight at its final size, so enlarging it does not blur it.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter);
        return image;
    }
    QImageReader reader(path);
    const QSize size = targetSize(reader.size(), requested);
    // Set before read, so the reader delivers the picture already scaled.
    if (size != reader.size())
        reader.setScaledSize(size);
    return reader.read();
}
} // namespace

ImageProvider::ImageProvider() : ImageProvider(Folder) {}

ImageProvider::ImageProvider(const QString &folder) : QQuickImageProvider(QQuickImageProvider::Image), m_folder(folder) {}

QString ImageProvider::resourcePath(const QString &id, const QString &folder) {
    // Ids arrive percent-encoded from image URLs; a query or fragment is not part of the name.
    QString name = QUrl::fromPercentEncoding(id.toUtf8());
    name = name.section(u'?', 0, 0).section(u'#', 0, 0);
    // Checked after decoding, so "%2E%2E" is refused just as ".." is.
    if (name.isEmpty() || name.contains(u".."_qs) || name.startsWith(u'/') || name.contains(u'\\'))
        return {};
    const QString path = folder + name;
    return QFile::exists(path) ? path : QString();
}

QColor ImageProvider::tint(const QString &id) {
    const QString decoded = QUrl::fromPercentEncoding(id.toUtf8());
    const qsizetype question = decoded.indexOf(u'?');
    if (question < 0)
        return {};
    // A '#' left unencoded would start a fragment: the colour is read up to the end all the same.
    const QUrlQuery query(decoded.mid(question + 1).replace(u'#', u"%23"_qs));
    QString value = query.queryItemValue(u"color"_qs, QUrl::FullyDecoded);
    if (value.isEmpty())
        return {};
    // The '#' is optional: "color=ff0000" and "color=%23ff0000" both give red. Text that is no
    // colour gives an invalid one, and the picture stays untinted.
    if (!value.startsWith(u'#'))
        value.prepend(u'#');
    return QColor(value);
}

QImage ImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    QString path = resourcePath(id, m_folder);
    if (path.isEmpty()) {
        qWarning().noquote() << log().arg(u"File doesn't exist: `%1`."_qs.arg(id));
        path = Folder + Fallback;
    }
    QImage image = render(path, requestedSize);
    const QColor colour = tint(id);
    if (colour.isValid() && !image.isNull()) {
        // The composition below needs an alpha channel, which the decoded format may lack.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // SourceIn paints the colour scaled by the alpha already there: under an opaque colour a
        // pixel of alpha 128 keeps 128, and a transparent one stays transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    if (size)
        *size = image.size();
    return image;
}
