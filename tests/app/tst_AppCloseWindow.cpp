#include "tests/support/DisplayWindows.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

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

// The program's main window on the display, by its title and its process; 0 when none.
unsigned long mainWindow(qint64 pid) {
    return DisplayWindows::find(WindowTitle, pid);
}

bool mainWindowShown(qint64 pid) {
    return DisplayWindows::shown(WindowTitle, pid);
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
                       return mainWindowShown(program.processId()) || program.state() == QProcess::NotRunning;
                   },
                   120000) &&
               mainWindowShown(program.processId());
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
        QVERIFY(DisplayWindows::close(mainWindow(program.processId())));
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

        QVERIFY(DisplayWindows::close(mainWindow(program.processId())));
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindowShown(program.processId()) || program.state() == QProcess::NotRunning, 60000);
        QCOMPARE(program.state(), QProcess::Running);

        // A click on the icon in the tray.
        QDBusInterface item(watcher->lastItemService, u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s, bus);
        QVERIFY2(item.isValid(), qPrintable(item.lastError().message()));
        const QDBusMessage reply = item.call(u"Activate"_s, 0, 0);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowShown(program.processId()), 60000);
        QCOMPARE(program.state(), QProcess::Running);

        stop(program);
        bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
        QDBusConnection::disconnectFromBus(u"tray-host"_s);
    }

    void cleanupTestCase() { m_bus.stop(); }
};

QTEST_GUILESS_MAIN(TestAppCloseWindow)
#include "tst_AppCloseWindow.moc"
