#include "tests/support/PrivateSessionBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib's macros clash with Qt's names (QMetaType::Bool in the generated code).
#undef Bool
#undef Status
#undef None
#include <csignal>

using namespace Qt::StringLiterals;

namespace {
const QString WindowTitle = u"RururarEzov"_s;

// A desktop's tray host as the status-notifier protocol announces it on the session bus: a
// watcher that says a host is there and records the items that register with it.
class TrayWatcher : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    explicit TrayWatcher(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    QString lastItemService;

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message) {
        // An item may give its path instead of a service name: the caller is the service then.
        lastItemService = service.startsWith(u'/') ? message.service() : service;
        m_items.append(lastItemService);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    QStringList m_items;
};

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

// The program's main window on the X display, by its title and its process; 0 when none.
Window findWindow(Display *display, Window parent, long pid) {
    Window root = 0, ignored = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (windowName(display, children[i]) == WindowTitle && windowPid(display, children[i]) == pid)
            found = children[i];
        else
            found = findWindow(display, children[i], pid);
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager does when the user clicks the close button: WM_DELETE_WINDOW.
bool closeWindow(Window window) {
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

// The main window's X id and whether it is mapped; 0 when the program shows none.
std::pair<Window, bool> mainWindow(long pid) {
    XSetErrorHandler(ignoreErrors);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {0, false};
    const Window window = findWindow(display, DefaultRootWindow(display), pid);
    XWindowAttributes attributes = {};
    const bool viewable = window && XGetWindowAttributes(display, window, &attributes) &&
                          attributes.map_state == IsViewable;
    XCloseDisplay(display);
    return {window, viewable};
}
} // namespace

// Closing the main window of the real program on an X display: without a tray on the desktop
// the program ends; with a tray host on the session bus it stays, and its tray icon brings the
// window back.
class TestAppCloseWindow : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;

    QProcessEnvironment environment() const { return m_bus.displayProgramEnvironment(m_home.path()); }

    static void stop(QProcess &process) {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGINT);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    bool startProgram(QProcess &program, QByteArray &output) {
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(RURU_EXECUTABLE), {u"--verbose"_s});
        if (!program.waitForStarted(30000))
            return false;
        return QTest::qWaitFor(
                   [&] {
                       output += program.readAll();
                       return mainWindow(program.processId()).second || program.state() == QProcess::NotRunning;
                   },
                   120000) &&
               mainWindow(program.processId()).second;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startKeyring());
        QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "the test needs the X display of scripts/test");
    }

    void withoutTrayClosingEnds() {
        QProcess program;
        QByteArray output;
        QVERIFY2(startProgram(program, output), output.right(4000).constData());
        QVERIFY(closeWindow(mainWindow(program.processId()).first));
        const bool ended = QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 120000);
        output += program.readAll();
        stop(program);
        QVERIFY2(ended, output.right(4000).constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void withTrayClosingHidesAndTheTrayBringsItBack() {
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), u"tray-host"_s);
        QVERIFY(bus.isConnected());
        QObject host;
        auto *watcher = new TrayWatcher(&host);
        QVERIFY(bus.registerObject(u"/StatusNotifierWatcher"_s, &host));
        QVERIFY(bus.registerService(u"org.kde.StatusNotifierWatcher"_s));

        QProcess program;
        QByteArray output;
        QVERIFY2(startProgram(program, output), output.right(4000).constData());
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->lastItemService.isEmpty(), 60000);

        QVERIFY(closeWindow(mainWindow(program.processId()).first));
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindow(program.processId()).second || program.state() == QProcess::NotRunning, 60000);
        QCOMPARE(program.state(), QProcess::Running);

        // A click on the icon in the tray.
        QDBusInterface item(watcher->lastItemService, u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s, bus);
        QVERIFY2(item.isValid(), qPrintable(item.lastError().message()));
        item.call(u"Activate"_s, 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow(program.processId()).second, 60000);
        QCOMPARE(program.state(), QProcess::Running);

        stop(program);
        bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
        QDBusConnection::disconnectFromBus(u"tray-host"_s);
    }

    void cleanupTestCase() { m_bus.stop(); }
};

QTEST_GUILESS_MAIN(TestAppCloseWindow)
#include "tst_AppCloseWindow.moc"
