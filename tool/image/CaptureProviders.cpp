/*
 * Turns an image id into a picture of a screen, a window or a window's icon. ScreenProvider takes
 * the id as an index into the application's screens, while the two window providers share
 * windowImage and differ only in its icon flag. The size reported is that of the image really
 * returned, the placeholder included.
 */
#include "CaptureProviders.h"

#include "tool/desktop/DesktopTools.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QImage capturePlaceholder() {
    QImage image(10, 10, QImage::Format_Indexed8);
    image.setColorCount(1);
    image.setColor(0, QColor(Qt::gray).rgb());
    // Fills with colour index 0, the gray set above, not with black.
    image.fill(0);
    return image;
}

namespace {
QImage windowImage(const QString &id, QSize *size, const QSize &requested, bool icon) {
    bool ok = false;
    const qint64 window = id.toLongLong(&ok);
    QImage image;
    // Parsed as signed, so a negative id is caught here instead of becoming a huge unsigned one.
    if (requested == QSize(0, 0) || !ok || window <= 0) {
        image = capturePlaceholder();
    } else {
        image = icon ? DesktopTools::getWindowIcon(quint64(window)) : DesktopTools::takeScreenshot(quint64(window));
        // An unset size is (-1, -1), which leaves the picture unscaled. A 1920 x 1080 capture
        // asked for at 320 x 320 comes out as 320 x 180.
        if (requested.width() > 0 && requested.height() > 0 && !image.isNull())
            image = image.scaled(requested, Qt::KeepAspectRatio, icon ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    if (size)
        *size = image.size();
    return image;
}
} // namespace

ScreenProvider::ScreenProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QImage ScreenProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    const int index = id.toInt(); // 0 for an id that is no number
    const auto screens = QGuiApplication::screens();
    QImage image;
    if (requestedSize == QSize(0, 0) || index < 0 || index >= screens.size()) {
        image = capturePlaceholder();
    } else {
        QScreen *screen = screens.at(index);
        // Window 0 means the whole screen, and the offsets count from that screen's own corner, so
        // the position in its geometry is not needed.
        QPixmap pixmap = screen->grabWindow(0, 0, 0, screen->geometry().width(), screen->geometry().height());
        if (requestedSize.width() > 0 && requestedSize.height() > 0 && !pixmap.isNull())
            pixmap = pixmap.scaled(requestedSize, Qt::KeepAspectRatio, Qt::FastTransformation);
        image = pixmap.toImage();
    }
    if (size)
        *size = image.size();
    return image;
}

WindowProvider::WindowProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QImage WindowProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    return windowImage(id, size, requestedSize, false);
}

WindowIconProvider::WindowIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QImage WindowIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    return windowImage(id, size, requestedSize, true);
}
