// The image providers of screen sharing: "screen" (a capture of a screen by index), "window"
// (a capture of an X11 window by id) and "window_icon" (its icon); the engine's image thread.
#pragma once

#include <QQuickImageProvider>

// Bad ids, an out-of-range screen and a (0, 0) request give a 10 x 10 gray placeholder.
class ScreenProvider : public QQuickImageProvider {
public:
    static constexpr const char *ProviderId = "screen";
    ScreenProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

class WindowProvider : public QQuickImageProvider {
public:
    static constexpr const char *ProviderId = "window";
    WindowProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

class WindowIconProvider : public QQuickImageProvider {
public:
    static constexpr const char *ProviderId = "window_icon";
    WindowIconProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// The gray placeholder of the three.
QImage capturePlaceholder();
