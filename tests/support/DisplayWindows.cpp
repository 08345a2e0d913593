#include "tests/support/DisplayWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window's title as Qt writes it (_NET_WM_NAME in UTF-8, WM_NAME as well); empty when none.
QString windowName(Display *display, Window window) {
    for (const char *property : {"_NET_WM_NAME", "WM_NAME"}) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char *data = nullptr;
        const Atom name = XInternAtom(display, property, False);
        if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                               &remaining, &data) == Success &&
            data) {
            const QString text = format == 8 ? QString::fromUtf8(reinterpret_cast<const char *>(data), int(items))
                                             : QString();
            XFree(data);
            if (!text.isEmpty())
                return text;
        }
    }
    return QString();
}

// The process that made a window (_NET_WM_PID, which Qt writes); 0 when unknown.
long windowPid(Display *display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &remaining, &data) == Success &&
        data) {
        if (format == 32 && items == 1)
            pid = *reinterpret_cast<long *>(data);
        XFree(data);
    }
    return pid;
}

// Other tests' windows come and go on the shared display while the tree is read: an error for
// a window that went is no failure here.
int ignoreErrors(Display *, XErrorEvent *) {
    return 0;
}

Window findIn(Display *display, Window parent, const QString &title, long pid) {
    Window root = 0, ignored = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (windowName(display, children[i]) == title && windowPid(display, children[i]) == pid)
            found = children[i];
        else
            found = findIn(display, children[i], title, pid);
    }
    if (children)
        XFree(children);
    return found;
}

// The window and whether it is mapped; {0, false} when there is none or no display.
std::pair<Window, bool> lookUp(const QString &title, qint64 pid) {
    XSetErrorHandler(ignoreErrors);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {0, false};
    const Window window = findIn(display, DefaultRootWindow(display), title, long(pid));
    XWindowAttributes attributes = {};
    const bool viewable = window && XGetWindowAttributes(display, window, &attributes) &&
                          attributes.map_state == IsViewable;
    XCloseDisplay(display);
    return {window, viewable};
}

} // namespace

unsigned long DisplayWindows::find(const QString &title, qint64 pid) {
    return lookUp(title, pid).first;
}

bool DisplayWindows::shown(const QString &title, qint64 pid) {
    return lookUp(title, pid).second;
}

bool DisplayWindows::close(unsigned long window) {
    XSetErrorHandler(ignoreErrors);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}
