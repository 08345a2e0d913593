#include "tests/support/PrivateSessionBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString ServiceName = u"org.rururarezov.SingleApplication"_s;

// What a later start hears from the running instance: the test owns the single-instance name
// on its own bus and records each call, in order, as the running instance's bus object would.
class RunningInstance : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.rururarezov.DBus.SingleApplication")

public:
    explicit RunningInstance(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    QList<QPair<uint, QByteArray>> received;

public slots:
    void handleMessageReceived(uint instanceId, QByteArray message) { received.append({instanceId, message}); }
};

struct Run {
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};
} // namespace

// The program's command line and exit codes, on the real executable under a bus of the test's
// own: nothing here reaches the session bus the other tests share.
class TestAppCommandLine : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = m_bus.programEnvironment(m_home.path());
        env.remove(u"TAVREL_FORCE_LANGUAGE"_s);
        env.insert(u"LANG"_s, u"C.UTF-8"_s);
        env.remove(u"LC_ALL"_s);
        env.remove(u"LANGUAGE"_s);
        return env;
    }

    Run run(const QStringList &arguments, const QProcessEnvironment &env) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RURU_EXECUTABLE), arguments);
        Run result;
        if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished(10000);
            return result;
        }
        result.code = process.exitCode();
        result.status = process.exitStatus();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startKeyring());
    }

    // Options that end the program before anything starts, and what they print where.
    void earlyExit_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        const QString help = u"Show this help"_s;
        const QString version = u"rururarezov " RURU_VERSION "\n"_s;
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << help << QString();
        QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << help << QString();
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << version << QString();
        QTest::newRow("-v is version") << QStringList{u"-v"_s} << 0 << version << QString();
        QTest::newRow("help wins over version") << QStringList{u"-v"_s, u"-h"_s} << 0 << help << QString();
        QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 1 << QString()
                                        << u"rururarezov: Unknown option 'bogus'."_s;
        QTest::newRow("missing value") << QStringList{u"--test-instance"_s} << 1 << QString()
                                       << u"rururarezov: Missing value after '--test-instance'."_s;
    }

    void earlyExit() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        const Run result = run(arguments, environment());
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.code, code);
        if (!stdoutHas.isEmpty())
            QVERIFY2(QString::fromUtf8(result.out).contains(stdoutHas), result.out.constData());
        if (!stderrHas.isEmpty())
            QVERIFY2(QString::fromUtf8(result.err).contains(stderrHas), result.err.constData());
        // Ended before the SDK thread: the start-up job never ran.
        QVERIFY(!result.err.contains("Starting Core"));
    }

    // The help lists what a user may type, the commands and links the running instance takes,
    // and nothing of the hidden test switches.
    void helpListsVisibleOptionsOnly() {
        const Run result = run({u"--help"_s}, environment());
        QCOMPARE(result.code, 0);
        const QString text = QString::fromUtf8(result.out);
        for (const QString &shown :
             {u"Usage: " RURU_EXECUTABLE " [options] [command]"_s, u"--minimized"_s, u"--verbose"_s, u"-V"_s,
              u"--qt-logs-only"_s, u"--test-instance <id>"_s, u"[command]"_s,
              u"RururarEzov is the business telephone"_s, u"  show "_s, u"call sip-address=<address>"_s,
              u"bye [sip-address=*|<address>]"_s, u"accept [sip-address=<address>]"_s,
              u"decline [sip-address=<address>]"_s, u"use-sips"_s, u"tel:"_s, u"sip:"_s, u"sips:"_s, u"callto:"_s,
              u"rururarezov:"_s, u"3 no display"_s})
            QVERIFY2(text.contains(shown), qPrintable(shown));
        QVERIFY(!text.contains(u"sentry-test-crash"_s));
        QVERIFY(!text.contains(u"smoke-sign-in"_s));
    }

    // Help and version are answered before the application, its SDK thread or its windows
    // exist: the answer alone on the output, not one log line, nothing written in the home
    // folders (no profile, no launcher).
    void helpAndVersionAnswerAlone_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answerStart");
        QTest::addColumn<bool>("wholeAnswer");
        QTest::newRow("--help") << QStringList{u"--help"_s} << u"Usage: "_s << false;
        QTest::newRow("-h among commands") << QStringList{u"call"_s, u"-h"_s} << u"Usage: "_s << false;
        QTest::newRow("--version") << QStringList{u"--version"_s} << u"rururarezov " RURU_VERSION "\n"_s << true;
        QTest::newRow("version of a test instance")
            << QStringList{u"--test-instance"_s, u"x"_s, u"-v"_s} << u"rururarezov-x " RURU_VERSION "\n"_s << true;
    }

    void helpAndVersionAnswerAlone() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answerStart);
        QFETCH(bool, wholeAnswer);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = environment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/config"_s);
        env.insert(u"XDG_DATA_HOME"_s, home.path() + u"/data"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home.path() + u"/cache"_s);
        env.insert(u"XDG_STATE_HOME"_s, home.path() + u"/state"_s);
        const Run result = run(arguments, env);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.code, 0);
        const QString out = QString::fromUtf8(result.out);
        if (wholeAnswer)
            QCOMPARE(out, answerStart);
        else
            QVERIFY2(out.startsWith(answerStart), result.out.left(400).constData());
        QVERIFY2(result.err.isEmpty(), result.err.left(4000).constData());
        const QStringList written = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(written.isEmpty(), qPrintable(written.join(u", "_s)));
    }

    // Without a display the start says so and ends with the documented code, where Qt would
    // abort: no display named at all, and one named where no server runs.
    void noDisplay_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::newRow("no display named") << QString() << QString();
        QTest::newRow("no display named, X11 asked for") << QString() << u"xcb"_s;
        QTest::newRow("display without a server") << u":4321"_s << u"xcb"_s;
    }

    void noDisplay() {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment env = environment();
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.remove(u"QT_QPA_PLATFORM"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        if (!display.isEmpty())
            env.insert(u"DISPLAY"_s, display);
        if (!platform.isEmpty())
            env.insert(u"QT_QPA_PLATFORM"_s, platform);
        const Run result = run({u"sip:alice@example.com"_s}, env);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.code, 3);
        QVERIFY2(result.err.contains("rururarezov: no display found: "), result.err.right(4000).constData());
        QVERIFY(!result.err.contains("Reinstalling the application"));
    }

    // The help texts come from the catalogue of the chosen language, English where none fits.
    void helpLanguage_data() {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("forced French") << u"fr"_s << u"C.UTF-8"_s << u"Afficher cette aide"_s;
        QTest::newRow("forced Dutch with territory") << u"nl_BE"_s << u"C.UTF-8"_s << u"Deze hulp tonen"_s;
        QTest::newRow("forced language without catalogue") << u"ja"_s << u"de_DE.UTF-8"_s << u"Show this help"_s;
        QTest::newRow("Austrian German system finds German") << QString() << u"de_AT.UTF-8"_s
                                                             << u"Diese Hilfe anzeigen"_s;
        QTest::newRow("system without catalogue") << QString() << u"sv_SE.UTF-8"_s << u"Show this help"_s;
    }

    void helpLanguage() {
        QFETCH(QString, forced);
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QProcessEnvironment env = environment();
        env.insert(u"LANG"_s, lang);
        if (!forced.isEmpty())
            env.insert(u"TAVREL_FORCE_LANGUAGE"_s, forced);
        const Run result = run({u"--help"_s}, env);
        QCOMPARE(result.code, 0);
        QVERIFY2(QString::fromUtf8(result.out).contains(text), result.out.constData());
    }

    // No bus to claim the single instance on: the start ends at once with 1.
    void noSessionBusEndsWithOne() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment env = environment();
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
        env.remove(u"DISPLAY"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        const Run result = run({u"sip:alice@example.com"_s}, env);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.code, 1);
        QVERIFY(result.err.contains("Cannot connect to the D-Bus session bus."));
    }

    // The crash-report test switch while reporting is off: a line on standard error and 2, once
    // the core has started and the UI is being built.
    void testCrashWithoutReportingEndsWithTwo() {
        const Run result = run({u"--sentry-test-crash"_s}, environment());
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.code, 2);
        QVERIFY2(result.err.contains("Sentry test crash skipped: reporting is disabled.\n"), result.err.constData());
    }

    // A later start hands each positional argument, in order, to the running instance (or
    // "show" without one) and ends with 0; options are never forwarded.
    void laterStartForwards_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::newRow("two links in order")
            << QStringList{u"sip:alice@example.com"_s, u"tel:+4930123456"_s}
            << QList<QByteArray>{"sip:alice@example.com", "tel:+4930123456"};
        QTest::newRow("no argument") << QStringList{} << QList<QByteArray>{"show"};
        QTest::newRow("options only") << QStringList{u"--minimized"_s, u"-V"_s} << QList<QByteArray>{"show"};
        QTest::newRow("options dropped, commands kept")
            << QStringList{u"--minimized"_s, u"call"_s, u"--qt-logs-only"_s, u"sip:bob@example.com"_s}
            << QList<QByteArray>{"call", "sip:bob@example.com"};
        QTest::newRow("an id joined with = makes no test instance")
            << QStringList{u"--test-instance=x"_s, u"sip:a@example.com"_s} << QList<QByteArray>{"sip:a@example.com"};
        QTest::newRow("UTF-8") << QStringList{u"sip:zoë@example.org"_s}
                               << QList<QByteArray>{QByteArray("sip:zo\xc3\xab@example.org")};
    }

    void laterStartForwards() {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, messages);
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), u"running-instance"_s);
        QVERIFY(bus.isConnected());
        QObject root;
        auto *instance = new RunningInstance(&root);
        QVERIFY(bus.registerService(ServiceName));
        QVERIFY(bus.registerObject(u"/"_s, instance, QDBusConnection::ExportAllSlots));

        // The bus connection is served by this thread's event loop while the start runs.
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(RURU_EXECUTABLE), arguments);
        QVERIFY(process.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 120000);
        const QByteArray err = process.readAll();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        // Each text crosses in a frame: "RCMD", its length (32 bits, big-endian), the text.
        QList<QByteArray> bytes;
        for (const auto &message : instance->received) {
            QCOMPARE(message.first, 1u);
            const QByteArray &frame = message.second;
            QVERIFY2(frame.size() > 8 && frame.startsWith("RCMD"), frame.constData());
            const quint32 length = qFromBigEndian<quint32>(frame.constData() + 4);
            QCOMPARE(qsizetype(length), frame.size() - 8);
            bytes << frame.mid(8);
        }
        QCOMPARE(bytes, messages);
        // Nothing of the softphone started: no core, no settings, no window.
        QVERIFY2(!err.contains("Starting Core"), err.constData());
        QVERIFY(!err.contains("Creating Ui"));

        bus.unregisterObject(u"/"_s);
        bus.unregisterService(ServiceName);
        QDBusConnection::disconnectFromBus(u"running-instance"_s);
    }
};

QTEST_GUILESS_MAIN(TestAppCommandLine)
#include "tst_AppCommandLine.moc"
