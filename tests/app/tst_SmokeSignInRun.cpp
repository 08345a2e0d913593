// The sign-in self-test run for real: a test instance on a private session bus with its own
// keychain signs a throw-away line in, signs out through the window's button and finds the
// line's keychain entry gone; the harness reads the "[QuilletSmoke] " lines of its console.
#include "tests/support/PrivateSessionBus.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

class TestSmokeSignInRun : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;

    // The report lines, in order, without their prefix.
    static QStringList reports(const QByteArray &output) {
        QStringList lines;
        const QByteArray prefix = "[QuilletSmoke] ";
        for (const QByteArray &line : output.split('\n')) {
            const int at = line.indexOf(prefix);
            if (at >= 0)
                lines << QString::fromUtf8(line.mid(at + prefix.size())).trimmed();
        }
        return lines;
    }

    static bool ended(const QStringList &lines) {
        return lines.contains(u"keychain-entry=removed"_s) ||
               std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(u"failed="_s); });
    }

    static void stop(QProcess &process) {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGINT);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startKeyring());
    }

    void signsInAndOut() {
        QProcess instance;
        instance.setProcessChannelMode(QProcess::MergedChannels);
        instance.setProcessEnvironment(m_bus.displayProgramEnvironment(m_home.path()));
        instance.start(QStringLiteral(RURU_EXECUTABLE),
                       {u"--test-instance"_s, u"Smoke Run"_s, u"--smoke-sign-in"_s, u"--verbose"_s});
        QVERIFY(instance.waitForStarted(30000));
        QByteArray output;
        // The run bounds each of its phases itself, always ends with a result line and then ends
        // the program with its verdict.
        QTRY_VERIFY_WITH_TIMEOUT((output += instance.readAll(), instance.state() == QProcess::NotRunning), 300000);
        const bool endedByItself = instance.state() == QProcess::NotRunning;
        stop(instance);
        output += instance.readAll();
        const QStringList lines = reports(output);
        if (!lines.contains(u"keychain-entry=removed"_s) || instance.exitStatus() != QProcess::NormalExit ||
            instance.exitCode() != 0)
            std::fprintf(stderr, "test instance output:\n%s\n", output.right(20000).constData());
        QVERIFY(endedByItself);
        QCOMPARE(instance.exitStatus(), QProcess::NormalExit);
        QCOMPARE(instance.exitCode(), 0);
        QCOMPARE(lines, (QStringList{u"edge-network=off"_s, u"signed-in"_s, u"sign-out"_s, u"accounts=zero"_s,
                                     u"keychain-entry=removed"_s}));
        // Nothing went to the platform or an edge.
        QVERIFY(!output.contains("platform.rururarezov.example"));
    }

    // Without a test instance the option is refused with a warning and nothing is signed in.
    void ignoredWithoutTestInstance() {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setProcessEnvironment(m_bus.displayProgramEnvironment(m_home.path()));
        program.start(QStringLiteral(RURU_EXECUTABLE), {u"--smoke-sign-in"_s, u"--verbose"_s, u"--minimized"_s});
        QVERIFY(program.waitForStarted(30000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("--smoke-sign-in ignored") ||
                                     program.state() == QProcess::NotRunning,
                                 120000);
        stop(program);
        output += program.readAll();
        QVERIFY2(output.contains("--smoke-sign-in ignored: it needs --test-instance"), output.right(4000).constData());
        QVERIFY(reports(output).isEmpty());
    }

    void cleanupTestCase() { m_bus.stop(); }
};

QTEST_GUILESS_MAIN(TestSmokeSignInRun)
#include "tst_SmokeSignInRun.moc"
