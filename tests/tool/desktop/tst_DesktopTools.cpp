// The screen saver held off while a call is live or a window is full screen, seen by a recording
// service of the test's own on a private bus or, without a service, by a stand-in xdg-screensaver
// in PATH; and the X11 window list and icons read from properties the test sets on the server.
#include "tests/support/PrivateSessionBus.h"
#include "tool/desktop/DesktopTools.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace Qt::StringLiterals;

namespace {
PrivateSessionBus *privateBus = nullptr;
const QString ServiceName = u"org.freedesktop.ScreenSaver"_s;
} // namespace

// The session's screen saver: a cookie for each Inhibit, which UnInhibit names to end it; it can
// be told to fail every call.
class RecordingScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<uint> inhibits;
    QList<uint> uninhibits;
    QSet<uint> held;
    bool failing = false;

public slots:
    uint Inhibit(const QString &, const QString &) {
        if (failing) {
            sendErrorReply(u"org.freedesktop.DBus.Error.Failed"_s, u"refused by the test"_s);
            return 0;
        }
        const uint cookie = 4000 + uint(inhibits.size()) + 1;
        inhibits << cookie;
        held.insert(cookie);
        return cookie;
    }
    void UnInhibit(uint cookie) {
        uninhibits << cookie;
        held.remove(cookie);
    }
};

class TestDesktopTools : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingScreenSaver> m_service;
    QDBusConnection m_serviceBus{u"unset"_s};
    QString m_servicePath;
    QTemporaryDir m_toolDir;
    QByteArray m_path;

    QDBusConnection clientBus() { return QDBusConnection::connectToBus(privateBus->address(), u"client"_s); }

    void offerService(const QString &path) {
        m_service = std::make_unique<RecordingScreenSaver>();
        m_servicePath = path;
        m_serviceBus = QDBusConnection::connectToBus(privateBus->address(), u"service"_s);
        QVERIFY(m_serviceBus.isConnected());
        QVERIFY(m_serviceBus.registerObject(path, m_service.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(m_serviceBus.registerService(ServiceName));
    }
    void withdrawService() {
        if (!m_service)
            return;
        m_serviceBus.unregisterService(ServiceName);
        m_serviceBus.unregisterObject(m_servicePath);
        QDBusConnection::disconnectFromBus(u"service"_s);
        m_service.reset();
    }
    // Returns once the service has handled every call the client connection sent before: the bus
    // keeps one sender's messages in order.
    void flushClientCalls() {
        QDBusMessage ping = QDBusMessage::createMethodCall(ServiceName, m_servicePath,
                                                           u"org.freedesktop.DBus.Peer"_s, u"Ping"_s);
        const QDBusPendingCall pending = clientBus().asyncCall(ping);
        QTRY_VERIFY(pending.isFinished());
    }
    // Lines the stand-in tool wrote: one per run, its arguments.
    QStringList toolRuns() {
        QFile file(m_toolDir.filePath(u"runs"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_toolDir.isValid());
        // The stand-in tool, first in PATH: it notes each run and its arguments.
        const QString tool = m_toolDir.filePath(u"xdg-screensaver"_s);
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/runs\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_path = qgetenv("PATH");
        qputenv("PATH", m_toolDir.path().toLocal8Bit() + ':' + m_path);
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }
    void cleanup() {
        withdrawService();
        QFile::remove(m_toolDir.filePath(u"runs"_s));
    }

    // One inhibition per period whatever the reasons, the cookie back when the last reason goes,
    // at either of the service's paths.
    void oneInhibitPerPeriod_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("standard path") << u"/org/freedesktop/ScreenSaver"_s;
        QTest::newRow("legacy path") << u"/ScreenSaver"_s;
    }
    void oneInhibitPerPeriod() {
        QFETCH(QString, path);
        offerService(path);
        DesktopTools tools(nullptr, clientBus());
        QSignalSpy status(&tools, &DesktopTools::screenSaverStatusChanged);
        QVERIFY(status.isValid());
        tools.setCallActive(true);
        QTRY_COMPARE(m_service->held.size(), 1);
        QTRY_VERIFY(!tools.getScreenSaverStatus());
        tools.setScreenSaverStatus(false); // a window goes full screen as well
        tools.setCallActive(true);
        tools.setScreenSaverStatus(true); // and leaves it: the call still holds
        tools.setScreenSaverStatus(true);
        flushClientCalls();
        QCOMPARE(m_service->inhibits.size(), 1);
        QVERIFY(m_service->uninhibits.isEmpty());
        tools.setCallActive(false);
        QTRY_COMPARE(m_service->uninhibits, m_service->inhibits);
        QTRY_VERIFY(tools.getScreenSaverStatus());
        QCOMPARE(status.count(), 2);
        // The service answered: the tool never ran.
        QVERIFY(toolRuns().isEmpty());
        QVERIFY(!tools.screenSaverXdg().isActive());
    }

    // A reason that comes and goes before the cookie arrives hands the cookie back on arrival;
    // one that comes back while the cookie is on its way back gets a new inhibition.
    void reasonsRaceTheReplies() {
        offerService(u"/org/freedesktop/ScreenSaver"_s);
        DesktopTools tools(nullptr, clientBus());
        tools.setCallActive(true);
        tools.setCallActive(false);
        QTRY_COMPARE(m_service->uninhibits.size(), 1);
        QCOMPARE(m_service->inhibits.size(), 1);
        QVERIFY(m_service->held.isEmpty());
        QTRY_VERIFY(tools.getScreenSaverStatus());

        tools.setCallActive(true);
        QTRY_COMPARE(m_service->held.size(), 1);
        QTRY_VERIFY(!tools.getScreenSaverStatus()); // the cookie has arrived
        tools.setCallActive(false);
        tools.setCallActive(true);
        QTRY_COMPARE(m_service->inhibits.size(), 3);
        QTRY_COMPARE(m_service->held.size(), 1);
        QCOMPARE(m_service->uninhibits.size(), 2);
    }

    // Going away, the object hands its cookie back.
    void cookieBackAtExit() {
        offerService(u"/org/freedesktop/ScreenSaver"_s);
        {
            DesktopTools tools(nullptr, clientBus());
            tools.setScreenSaverStatus(false);
            QTRY_COMPARE(m_service->held.size(), 1);
            QTRY_VERIFY(!tools.getScreenSaverStatus()); // the cookie has arrived
        }
        // The hand-back is a call on the bus the object sends as it goes: on a loaded machine its
        // arrival took longer than the default five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->held.isEmpty(), 20000);
        QCOMPARE(m_service->uninhibits, m_service->inhibits);
    }

    // A service that is absent or refuses: the stand-in tool is run with "reset" while a reason
    // holds, and no more once it has gone.
    void toolWithoutService_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("absent") << false;
        QTest::newRow("failing") << true;
    }
    void toolWithoutService() {
        QFETCH(bool, present);
        if (present) {
            offerService(u"/org/freedesktop/ScreenSaver"_s);
            m_service->failing = true;
        }
        DesktopTools tools(nullptr, clientBus());
        tools.screenSaverXdg().setPeriodMs(50);
        tools.setCallActive(true);
        QTRY_VERIFY(toolRuns().size() >= 2);
        QCOMPARE(toolRuns().first(), u"reset"_s);
        QVERIFY(!tools.getScreenSaverStatus());
        tools.setCallActive(false);
        QVERIFY(!tools.screenSaverXdg().isActive());
        QVERIFY(tools.getScreenSaverStatus());
        if (present)
            QVERIFY(m_service->held.isEmpty());
    }

    // The list in _NET_CLIENT_LIST order with names, and the icon of _NET_WM_ICON: the
    // premultiplied pixel, and properties that claim more than they hold or too large a size.
    void windowsAndIcons() {
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const Window root = DefaultRootWindow(display);
        const Window named = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        const Window unnamed = XCreateSimpleWindow(display, root, 0, 0, 20, 30, 0, 0, 0);
        XStoreName(display, named, "Réunion");
        const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        const unsigned long clients[] = {unnamed, named};
        XChangeProperty(display, root, clientList, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(clients), 2);
        const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
        const auto setIcon = [&](QList<unsigned long> longs) {
            XChangeProperty(display, named, icon, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(longs.data()), int(longs.size()));
            XSync(display, False);
        };
        XSync(display, False);

        const QVariantList windows = DesktopTools::getWindows();
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows[0].toMap()[u"windowId"_s].toULongLong(), quint64(unnamed));
        QCOMPARE(windows[0].toMap()[u"name"_s].toString(), QString());
        QCOMPARE(windows[1].toMap()[u"name"_s].toString(), u"Réunion"_s);
        QCOMPARE(DesktopTools::getWindowGeometry(unnamed).size(), QSize(20, 30));

        // A half-transparent red pixel beside an opaque blue one, a second icon ignored.
        setIcon({2, 1, 0x80FF0000, 0xFF0000FF, 1, 1, 0xFFFFFFFF});
        const QImage image = DesktopTools::getWindowIcon(named);
        QCOMPARE(image.size(), QSize(2, 1));
        QCOMPARE(image.pixel(0, 0), 0x80800000u);
        QCOMPARE(image.pixel(1, 0), 0xFF0000FFu);
        setIcon({4, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}); // claims 16 pixels, holds 3
        QVERIFY(DesktopTools::getWindowIcon(named).isNull());
        setIcon({100000, 100000, 0xFFFFFFFF}); // claims far more than any icon
        QVERIFY(DesktopTools::getWindowIcon(named).isNull());
        setIcon({0, 5});
        QVERIFY(DesktopTools::getWindowIcon(named).isNull());
        setIcon({1});
        QVERIFY(DesktopTools::getWindowIcon(named).isNull());
        QVERIFY(DesktopTools::getWindowIcon(unnamed).isNull());

        // A window that vanished: nothing, and the process goes on.
        XDestroyWindow(display, named);
        XSync(display, False);
        QVERIFY(DesktopTools::getWindowIcon(named).isNull());
        QVERIFY(DesktopTools::takeScreenshot(named).isNull());
        QVERIFY(!DesktopTools::getWindowGeometry(named).isValid());

        XDeleteProperty(display, root, clientList);
        XDestroyWindow(display, unnamed);
        XCloseDisplay(display);
    }

    // The dark title bar: the window manager's theme hint on the window itself.
    void darkTitleBar() {
        QWindow window;
        window.resize(50, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DesktopTools::applyDarkTitleBar(&window);
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const Atom variant = XInternAtom(display, "_GTK_THEME_VARIANT", True);
        QVERIFY(variant != None);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        QCOMPARE(XGetWindowProperty(display, Window(window.winId()), variant, 0, 16, False, AnyPropertyType, &type,
                                    &format, &items, &after, &data),
                 Success);
        const QByteArray value(reinterpret_cast<const char *>(data), int(items));
        if (data)
            XFree(data);
        QCOMPARE(type, XInternAtom(display, "UTF8_STRING", False));
        XCloseDisplay(display);
        QCOMPARE(value, QByteArray("dark"));
    }

    // The palette the application starts with, in every colour group.
    void darkPalette() {
        DesktopTools::init();
        const QPalette palette = QGuiApplication::palette();
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Window), QColor(u"#000000"_s));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Text), QColor(u"#f4f1e9"_s));
        QCOMPARE(palette.color(QPalette::Active, QPalette::Highlight), QColor(u"#c7f542"_s));
        QCOMPARE(palette.color(QPalette::Active, QPalette::PlaceholderText), QColor(u"#a3a3a3"_s));
    }
};

int main(int argc, char *argv[]) {
    PrivateSessionBus bus;
    if (!bus.start())
        return 1;
    bus.exportAddress();
    privateBus = &bus;
    QGuiApplication app(argc, argv);
    TestDesktopTools test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DesktopTools.moc"
