#pragma once
// How much of an item is drawn in strong colour, read from the pixels of its window: colour emoji
// are yellow, red and skin tones, where a one-colour outline is the text's own grey.
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdlib>

// Pixels of the picture in a strong colour (saturated and bright) with a neighbour of the same
// hue on either side: none in grey or black text, also where its edges are smoothed per
// subpixel (a one-pixel fringe of red or blue), many in a colour emoji.
inline int colourfulPixels(const QImage &image) {
    const auto strong = [](const QColor &c) { return c.hsvSaturation() > 120 && c.value() > 120; };
    const auto sameHue = [](const QColor &a, const QColor &b) {
        const int d = std::abs(a.hsvHue() - b.hsvHue());
        return std::min(d, 360 - d) <= 30;
    };
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x) {
            const QColor left = image.pixelColor(x - 1, y), c = image.pixelColor(x, y), right = image.pixelColor(x + 1, y);
            count += (strong(left) && strong(c) && strong(right) && sameHue(left, c) && sameHue(c, right)) ? 1 : 0;
        }
    return count;
}

// The same over the item's box as its window shows it now; for a text, over the box its text
// takes (a wide line's box may reach under what stands beside it).
inline int colourfulPixels(QQuickItem *item) {
    if (!item || !item->window())
        return -1;
    const QImage window = item->window()->grabWindow();
    const qreal ratio = window.devicePixelRatio();
    QSizeF size(item->width(), item->height());
    const QVariant contentWidth = item->property("contentWidth");
    const QVariant contentHeight = item->property("contentHeight");
    if (contentWidth.isValid() && contentHeight.isValid())
        size = size.boundedTo(QSizeF(contentWidth.toReal(), contentHeight.toReal()));
    const QRectF box = item->mapRectToScene(QRectF(QPointF(0, 0), size));
    const QRect pixels(qRound(box.x() * ratio), qRound(box.y() * ratio), qRound(box.width() * ratio),
                       qRound(box.height() * ratio));
    return colourfulPixels(window.copy(pixels));
}
