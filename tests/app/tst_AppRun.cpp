#include "tests/support/DisplayWindows.h"
#include "tests/support/PrivateSessionBus.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

// The program run for real on an X display: it starts, shows its main window on the sign-in
// page, runs a test instance beside itself, and an interrupt ends it through its event loop
// with 2.
class TestAppRun : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;

    QProcessEnvironment environment() const { return m_bus.displayProgramEnvironment(m_home.path()); }

    // Whether the program's own main window shows: another test's program may show one of the
    // same title on the shared display at the same time.
    static bool mainWindowShown(const QProcess &program) {
        return DisplayWindows::shown(u"RururarEzov"_s, program.processId());
    }

    // The names of a running process's threads (Linux: /proc/PID/task/*/comm).
    static QStringList threadNames(qint64 pid) {
        QStringList names;
        const QDir tasks(u"/proc/%1/task"_s.arg(pid));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + u"/comm"_s));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll()).trimmed();
        }
        return names;
    }

    // The files a running process has mapped (Linux: /proc/PID/maps), its libraries among them.
    static QStringList mappedFiles(qint64 pid) {
        QFile maps(u"/proc/%1/maps"_s.arg(pid));
        if (!maps.open(QIODevice::ReadOnly))
            return {};
        QStringList files;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const int path = line.indexOf('/');
            if (path >= 0)
                files << QString::fromUtf8(line.mid(path));
        }
        files.removeDuplicates();
        return files;
    }

    static void stop(QProcess &process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(30000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startKeyring());
        QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "the test needs the X display of scripts/test");
    }

    void startsShowsAndEndsOnInterrupt() {
        // Verbose: the console keeps the log lines once the log files take them too.
        QProcess primary;
        primary.setProcessChannelMode(QProcess::MergedChannels);
        primary.setProcessEnvironment(environment());
        primary.start(QStringLiteral(RURU_EXECUTABLE), {u"--verbose"_s});
        QVERIFY(primary.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowShown(primary) || primary.state() == QProcess::NotRunning,
                                 120000);
        QByteArray output = primary.readAll();
        QVERIFY2(primary.state() == QProcess::Running, output.right(4000).constData());
        // A fresh profile: the sign-in page, chosen once the account list has loaded.
        QTRY_VERIFY_WITH_TIMEOUT((output += primary.readAll()).contains("[QuilletNav] initial-stack=LoginPage") ||
                                     primary.state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(output.contains("[QuilletNav] page=LoginPage"), output.right(4000).constData());
        // Its pictures are drawn by the program's image provider: a picture read from a file
        // by Qt Quick would have loaded every image format plug-in (and libjpeg) with it.
        const QStringList imageFormats = mappedFiles(primary.processId()).filter(u"/imageformats/"_s);
        QVERIFY2(imageFormats.isEmpty(), qPrintable(imageFormats.join(u", "_s)));
        // The test's X server (Xvfb) renders nothing directly: the program chose the software
        // scene graph from that before its application object, shared no OpenGL context, and
        // said so once.
        QCOMPARE(output.count("[SceneGraphChoice] scene graph: "), 1);
        QVERIFY2(output.contains("[SceneGraphChoice] scene graph: software (the X server offers no direct rendering"),
                 output.right(4000).constData());
        QVERIFY2(output.contains("[Main] Drawing in software: no OpenGL context to share"), output.right(4000).constData());
        QVERIFY2(!output.contains("[Main] Setting ShareOpenGLContexts"), output.right(4000).constData());

        // A test instance beside it runs in full instead of forwarding: it stays up.
        QProcess instance;
        instance.setProcessChannelMode(QProcess::MergedChannels);
        instance.setProcessEnvironment(environment());
        instance.start(QStringLiteral(RURU_EXECUTABLE),
                       {u"--test-instance"_s, u"beside"_s, u"--minimized"_s, u"--verbose"_s});
        QVERIFY(instance.waitForStarted(30000));
        QByteArray instanceOutput;
        QTRY_VERIFY_WITH_TIMEOUT((instanceOutput += instance.readAll()).contains("[Main] Running application") ||
                                     instance.state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(instance.state() == QProcess::Running, instanceOutput.right(4000).constData());
        QCOMPARE(::kill(pid_t(instance.processId()), SIGINT), 0);
        QVERIFY(instance.waitForFinished(120000));
        instanceOutput += instance.readAll();
        // A failure message is cut short: the whole output goes to the console first.
        if (instance.exitStatus() != QProcess::NormalExit || instance.exitCode() != 2)
            std::fprintf(stderr, "test instance ended with status %d, code %d; its output:\n%s\n",
                         int(instance.exitStatus()), instance.exitCode(), instanceOutput.constData());
        QVERIFY(instance.exitStatus() == QProcess::NormalExit && instance.exitCode() == 2);

        QCOMPARE(::kill(pid_t(primary.processId()), SIGINT), 0);
        const bool ended = primary.waitForFinished(120000);
        output += primary.readAll();
        if (!ended)
            stop(primary);
        QVERIFY(ended);
        // A failure message is cut short: the whole output goes to the console first.
        if (primary.exitStatus() != QProcess::NormalExit || primary.exitCode() != 2)
            std::fprintf(stderr, "program ended with status %d, code %d; its output:\n%s\n",
                         int(primary.exitStatus()), primary.exitCode(), output.constData());
        QCOMPARE(primary.exitStatus(), QProcess::NormalExit);
        QCOMPARE(primary.exitCode(), 2);
        // The console redacts numbers: the line is there, the code is the process's status.
        QVERIFY2(output.contains("[Main] Exiting app with the code : "), output.right(4000).constData());
        // The program talks SIP on the network, over TLS only.
        QVERIFY2(output.contains("Listening for SIP over tls"), output.right(4000).constData());
        QVERIFY2(!output.contains("Listening for SIP over udp"), output.right(4000).constData());
    }

    // A normal start, as a user's, ended with Ctrl-C: its console holds no line at warning or
    // error level (each would be a fault the user cannot mend: no edge-list server, no tray, no
    // NetworkManager and the interrupt itself are none), its start banner shows the versions as
    // they are. (Its QML comes compiled ahead in the program: nothing is left for the disk cache.)
    void normalStartIsQuietAndReadable() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = m_bus.displayProgramEnvironment(home.path());
        env.remove(u"QML_DISABLE_DISK_CACHE"_s);
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(RURU_EXECUTABLE), {});
        QVERIFY(program.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowShown(program) || program.state() == QProcess::NotRunning,
                                 120000);
        QByteArray output = program.readAll();
        QVERIFY2(program.state() == QProcess::Running, output.right(4000).constData());
        // Its windows drawn, no thread of Mesa's software rasteriser runs: where the X server
        // renders nothing directly (the tests' Xvfb) the program makes no OpenGL context at all,
        // and a graphics card has no such threads.
        const QStringList rasterisers = threadNames(program.processId()).filter(u"llvmpipe"_s);
        QVERIFY2(rasterisers.isEmpty(), qPrintable(rasterisers.join(u", "_s)));
        // Nor are the graphical effects loaded, or the LDAP client: no document the start
        // compiles names an effect, so neither the effects' plugins nor Qt's shader tools come
        // before an effect shows, and the directory search's module comes at the first search.
        static const QRegularExpression later(u"GraphicalEffects|ShaderTools|libldap|rururarezov-ldap"_s);
        const QStringList loaded = mappedFiles(program.processId()).filter(later);
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(u", "_s)));
        QCOMPARE(::kill(pid_t(program.processId()), SIGINT), 0);
        const bool ended = program.waitForFinished(120000);
        output += program.readAll();
        if (!ended)
            stop(program);
        QVERIFY(ended);
        QCOMPARE(program.exitCode(), 2);

        // Two kinds of line reach the console: the application's own before its log files
        // open, " <date> <time> [domain] LEVEL text" once the terminal colours are gone, and
        // then the log service's, "domain: text", which it prints for warnings and worse only.
        const QString console = QString::fromUtf8(output).remove(QRegularExpression(u"\x1b\\[[0-9;]*m"_s));
        static const QRegularExpression faultLine(
            u"^(?: ?\\S+ \\S+ \\[[^\\]]*\\] (?:WARNING|ERROR|FATAL) .*|[A-Za-z][\\w.-]*: .*)$"_s,
            QRegularExpression::MultilineOption);
        QStringList faults;
        for (auto it = faultLine.globalMatch(console); it.hasNext();)
            faults << it.next().captured();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        const QString banner = u"Version:" RURU_VERSION " Os:"_s;
        QVERIFY2(console.contains(banner), qPrintable(console.right(4000)));
        QVERIFY2(console.contains(u" Qt:"_s + QString::fromLatin1(qVersion())), qPrintable(console.right(4000)));
    }

    void cleanupTestCase() {
        m_bus.stop();
    }
};

QTEST_GUILESS_MAIN(TestAppRun)
#include "tst_AppRun.moc"
