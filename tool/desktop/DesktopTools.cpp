/*
 * Keeps the screen saver off while full screen or a call needs it, sets the application's dark
 * palette, and talks to the X server about windows. The two reasons are merged in applyReasons,
 * which drives the D-Bus inhibitor and, when that service does not answer, the tool behind m_xdg.
 * The window functions each open a short-lived X connection of their own through openDisplay and
 * release it on return. Failures there come back as an empty image, list or rectangle.
 */
#include "DesktopTools.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {
// Xlib's default error handler ends the process; a window that vanished between two requests is
// an ordinary answer here, so errors are only noted. Set once for the process.
int ignoreXError(Display *, XErrorEvent *) {
    // Xlib ignores the returned value; the failed request shows up in its caller as a zero or null
    // result.
    return 0;
}

struct DisplayCloser {
    void operator()(Display *display) const {
        if (display)
            XCloseDisplay(display);
    }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
    void operator()(void *data) const {
        if (data)
            XFree(data);
    }
};

// name: null for the DISPLAY variable alone; fallback ":0" when that is unset.
DisplayHandle openDisplay(bool fallbackToDefault) {
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { XSetErrorHandler(ignoreXError); });
    const QByteArray variable = qgetenv("DISPLAY");
    if (variable.isEmpty() && !fallbackToDefault)
        return DisplayHandle(nullptr);
    // An empty DISPLAY is treated like an unset one. XOpenDisplay returns null on failure, so
    // callers must test the handle.
    return DisplayHandle(XOpenDisplay(variable.isEmpty() ? ":0" : variable.constData()));
}

bool onXcb() {
    return QGuiApplication::platformName() == u"xcb"_s;
}

// One property read of format 32, as Xlib hands it out (one long per item); empty on failure.
struct LongProperty {
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    unsigned long items = 0;
    const unsigned long *longs() const { return reinterpret_cast<const unsigned long *>(data.get()); }
};
// Offset and length count 32-bit units of the property, whatever the size of a long: offset 2
// skips two items, although these fill 16 bytes in memory on a 64-bit system.
LongProperty readLongs(Display *display, Window window, Atom atom, long offset, long length) {
    LongProperty result;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, atom, offset, length, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data);
    // Taken over before the checks, so the early return frees Xlib's buffer too.
    result.data.reset(data);
    if (status != Success || !data || format != 32)
        return LongProperty{};
    result.items = items;
    return result;
}
} // namespace

DesktopTools::DesktopTools(QObject *parent, QDBusConnection bus) : QObject(parent), m_dbus(std::move(bus)) {
    // A change in whether the service answers can move the hold from one inhibitor to the other,
    // so these signals rerun applyReasons; the tool's own change only affects the reported status.
    connect(&m_dbus, &ScreenSaverDBus::screenSaverStatusChanged, this, &DesktopTools::applyReasons);
    connect(&m_dbus, &ScreenSaverDBus::serviceAnswersChanged, this, &DesktopTools::applyReasons);
    connect(&m_xdg, &ScreenSaverXdg::screenSaverStatusChanged, this, &DesktopTools::updateStatus);
}

DesktopTools::~DesktopTools() {
    // With both reasons cleared first, an applyReasons run set off by the release below would not
    // ask for a new hold.
    m_fullScreen = false;
    m_callActive = false;
    m_xdg.setScreenSaverStatus(true);
    // The D-Bus inhibitor hands its cookie back in its own destructor.
}

void DesktopTools::setScreenSaverStatus(bool status) {
    // The parameter is the screen saver's state, the field its opposite: false, saver off, stores
    // m_fullScreen as true.
    if (m_fullScreen == !status)
        return;
    m_fullScreen = !status;
    applyReasons();
}

void DesktopTools::setCallActive(bool active) {
    if (m_callActive == active)
        return;
    m_callActive = active;
    applyReasons();
}

// Either reason is enough, so a call that ends during full screen keeps the hold. With a reason
// present and the service silent, both inhibitors are set to false; once the service answers, the
// rerun sets the tool back to true.
void DesktopTools::applyReasons() {
    const bool hold = m_fullScreen || m_callActive;
    m_dbus.setScreenSaverStatus(!hold);
    // The tool only stands in for a service that does not answer.
    m_xdg.setScreenSaverStatus(!(hold && !m_dbus.serviceAnswers()));
    updateStatus();
}

void DesktopTools::updateStatus() {
    // The saver counts as on only when neither inhibitor holds it off; the signal goes out only
    // when this combined state changes.
    const bool status = m_dbus.screenSaverStatus() && m_xdg.screenSaverStatus();
    if (status == m_screenSaverStatus)
        return;
    m_screenSaverStatus = status;
    emit screenSaverStatusChanged(status);
}

void DesktopTools::init() {
    QPalette palette;
    // Sets a role for all three groups, so inactive and disabled widgets keep the same colours.
    // fromRgb ignores the alpha byte, so the six-digit values come out opaque.
    const auto set = [&palette](QPalette::ColorRole role, QRgb rgb) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, QColor::fromRgb(rgb));
    };
    set(QPalette::Window, 0x000000);
    set(QPalette::WindowText, 0xf4f1e9);
    set(QPalette::Base, 0x000000);
    set(QPalette::AlternateBase, 0x111111);
    set(QPalette::ToolTipBase, 0x111111);
    set(QPalette::ToolTipText, 0xf4f1e9);
    set(QPalette::PlaceholderText, 0xa3a3a3);
    set(QPalette::Text, 0xf4f1e9);
    set(QPalette::Button, 0x161616);
    set(QPalette::ButtonText, 0xf4f1e9);
    set(QPalette::BrightText, 0xf4f1e9);
    set(QPalette::Highlight, 0xc7f542);
    set(QPalette::HighlightedText, 0x000000);
    QGuiApplication::setPalette(palette);
}

void DesktopTools::applyDarkTitleBar(QWindow *window) {
    // The handle test comes before winId, which would otherwise create the native window as a side
    // effect.
    if (!window || !onXcb() || !window->handle())
        return;
    const DisplayHandle display = openDisplay(true);
    if (!display)
        return;
    // False creates the atom if it does not exist yet, so the property can be set before any other
    // client has used the name.
    const Atom variant = XInternAtom(display.get(), "_GTK_THEME_VARIANT", False);
    const Atom utf8 = XInternAtom(display.get(), "UTF8_STRING", False);
    if (variant != None && utf8 != None) {
        static const unsigned char dark[] = {'d', 'a', 'r', 'k'};
        // Format 8 with a count of 4: the text is sent as bytes without a terminating zero.
        XChangeProperty(display.get(), Window(window->winId()), variant, utf8, 8, PropModeReplace, dark, 4);
    }
    XFlush(display.get());
}

bool DesktopTools::isInForeground(const QWindow *window) {
    // Null gives false; a window that has focus but is not exposed does not count as in the
    // foreground.
    return window && window->isExposed() && window->isActive();
}

void DesktopTools::bringToFront(QWindow *window) {
    if (!window)
        return;
    // Qt's own request goes first on every platform; the rest applies to X11 only.
    window->raise();
    window->requestActivate();
    if (!onXcb() || !window->handle())
        return;
    const DisplayHandle display = openDisplay(true);
    if (!display)
        return;
    // True looks the atom up without creating it: None means no client has ever named it, so the
    // message is skipped and only the raise below remains.
    const Atom active = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", True);
    if (active != None) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(window->winId());
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // a pager or the user asks
        const Window root = RootWindow(display.get(), DefaultScreen(display.get()));
        // Sent to the root window with the substructure masks, which is how a window manager
        // receives such requests; the window to activate is named inside the event.
        XSendEvent(display.get(), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XRaiseWindow(display.get(), Window(window->winId()));
    XFlush(display.get());
}

QImage DesktopTools::takeScreenshot(quint64 windowId) {
    // No fallback to ":0" here: without DISPLAY the result is a null image.
    const DisplayHandle display = openDisplay(false);
    if (!display)
        return {};
    XWindowAttributes attributes{};
    // Zero for a window that is gone, which the error handler above turns into an ordinary
    // failure.
    if (!XGetWindowAttributes(display.get(), Window(windowId), &attributes))
        return {};
    if (attributes.width <= 0 || attributes.height <= 0 || attributes.width > MaxCaptureSide ||
        attributes.height > MaxCaptureSide)
        return {};
    XImage *grabbed =
        XGetImage(display.get(), Window(windowId), 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!grabbed)
        return {};
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    // Channels are copied without shifting, so each must lie where QRgb keeps it: the pixel
    // 0x123456 becomes 0xFF123456, with alpha forced to opaque.
    const unsigned long red = grabbed->red_mask & 0xFF0000, green = grabbed->green_mask & 0xFF00,
                        blue = grabbed->blue_mask & 0xFF;
    for (int y = 0; y < attributes.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(grabbed, x, y);
            line[x] = QRgb(0xFF000000 | (p & red) | (p & green) | (p & blue));
        }
    }
    // Frees the pixel data along with the structure, so it must follow the last XGetPixel; the
    // QImage has its own copy.
    XDestroyImage(grabbed);
    return image;
}

QImage DesktopTools::getWindowIcon(quint64 windowId) {
    const DisplayHandle display = openDisplay(true);
    if (!display) {
        qCritical().noquote() << u"Can't open X display!"_s;
        return {};
    }
    const Atom iconAtom = XInternAtom(display.get(), "_NET_WM_ICON", True);
    if (iconAtom == None)
        return {};
    // The property starts with width and height, followed by the pixels row by row; only these two
    // items are read first, to learn how much to ask for.
    const LongProperty header = readLongs(display.get(), Window(windowId), iconAtom, 0, 2);
    if (header.items < 2)
        return {};
    // Any X client can write this property: the sides are bounded before anything is sized by
    // them, and only as many pixels as the server returned are read.
    const unsigned long width = header.longs()[0] & 0xFFFFFFFFul, height = header.longs()[1] & 0xFFFFFFFFul;
    if (width == 0 || height == 0 || width > unsigned(MaxIconSide) || height > unsigned(MaxIconSide))
        return {};
    const unsigned long count = width * height;
    const LongProperty pixels = readLongs(display.get(), Window(windowId), iconAtom, 2, long(count));
    if (pixels.items < count)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    const unsigned long *source = pixels.longs();
    for (unsigned long y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (unsigned long x = 0; x < width; ++x) {
            // Xlib may sign-extend a 32-bit item into a 64-bit long, so the upper half is cut off.
            const quint32 argb = quint32(source[y * width + x] & 0xFFFFFFFFul);
            const quint32 a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            line[x] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    }
    return image;
}

QVariantList DesktopTools::getWindows() {
    QVariantList windows;
    const DisplayHandle display = openDisplay(true);
    if (!display) {
        qCritical().noquote() << u"Can't open X display!"_s;
        return windows;
    }
    const Atom clientList = XInternAtom(display.get(), "_NET_CLIENT_LIST", True);
    if (clientList == None)
        return windows;
    const Window root = RootWindow(display.get(), DefaultScreen(display.get()));
    // Asks for at most 65536 windows; a failed read has 0 items and skips the loop.
    const LongProperty list = readLongs(display.get(), root, clientList, 0, 1L << 16);
    for (unsigned long i = 0; i < list.items; ++i) {
        const Window window = Window(list.longs()[i]);
        char *name = nullptr;
        QString text;
        // A window without a name stays in the list with an empty text.
        if (XFetchName(display.get(), window, &name) && name)
            text = QString::fromUtf8(name);
        if (name)
            XFree(name);
        windows.append(QVariantMap{{u"name"_s, text}, {u"windowId"_s, quint64(window)}});
    }
    return windows;
}

QRect DesktopTools::getWindowGeometry(quint64 windowId) {
    const DisplayHandle display = openDisplay(true);
    if (!display) {
        qCritical().noquote() << u"Can't open X display!"_s;
        return {};
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), Window(windowId), &attributes))
        return {};
    // The position is relative to the parent window, and the size leaves out the border, as Xlib
    // reports them.
    return QRect(attributes.x, attributes.y, attributes.width, attributes.height);
}
