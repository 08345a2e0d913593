// Servers a test starts must not outlive a test program that crashes before it can stop them.
#include "tests/support/ProcessStop.h"

#include <QProcess>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char *const ChildModeVariable = "RURU_PROCESS_STOP_CHILD";

// The child mode: starts a long sleep bound to this thread, prints its pid, then dies by SIGKILL
// (no destructor, no stopProcess).
[[noreturn]] void runChild() {
    QProcess sleeper;
    endWithStartingThread(sleeper);
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    if (!sleeper.waitForStarted(30000))
        ::_exit(3);
    std::printf("%lld\n", static_cast<long long>(sleeper.processId()));
    std::fflush(stdout);
    ::raise(SIGKILL);
    ::_exit(4);
}

// True while pid names a process that is not a zombie.
bool isRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

} // namespace

class TestProcessStop : public QObject {
    Q_OBJECT
private slots:
    void aServerEndsWhenTheTestProgramIsKilled() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildModeVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        bool ok = false;
        const qint64 sleeper = child.readAllStandardOutput().trimmed().toLongLong(&ok);
        QVERIFY2(ok && sleeper > 0, "the child printed no pid");
        // Generous wait for the signal to be delivered and handled; not a timing check.
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(sleeper), 30000);
    }

    void stopProcessEndsARunningProcess() {
        QProcess sleeper;
        endWithStartingThread(sleeper);
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        QVERIFY(sleeper.waitForStarted(30000));
        stopProcess(sleeper);
        QCOMPARE(sleeper.state(), QProcess::NotRunning);
    }

    // A server that outlasts its grace is killed, and its workers with it: they hear nothing of
    // their parent's end (a kamailio worker was left running for hours after its test).
    void stopProcessEndsTheWorkersOfAKilledProcess() {
        QProcess server;
        endWithStartingThread(server);
        server.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                            QStringLiteral("trap '' TERM; sleep 300 & echo $!; while :; do sleep 1; done")});
        QVERIFY(server.waitForStarted(30000));
        QVERIFY(server.waitForReadyRead(30000));
        bool ok = false;
        const qint64 worker = server.readLine().trimmed().toLongLong(&ok);
        QVERIFY2(ok && worker > 0, "the server printed no worker");
        QVERIFY(isRunning(worker));
        stopProcess(server);
        QCOMPARE(server.state(), QProcess::NotRunning);
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(worker), 30000);
    }
};

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(ChildModeVariable)) {
        QCoreApplication app(argc, argv);
        runChild();
    }
    QCoreApplication app(argc, argv);
    TestProcessStop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProcessStop.moc"
