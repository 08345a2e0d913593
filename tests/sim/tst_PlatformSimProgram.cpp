// The platform-sim program as the demo runs it: it starts, reports where it listens, writes
// its CA and key files owner-only, serves the demo over the reported URL, and ends cleanly on
// SIGTERM. Between SIGUSR1 and SIGUSR2 it answers every outcome posted 503. A broken scenario
// file stops it with a message and exit code 1.

#include "tests/sim/SimHttpClient.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

// Runs the simulator as a real child process and checks it from outside, through its output,
// files, HTTP answers and exit code. The first line on standard output is a JSON object; its URLs
// and CA file path are what the HTTP client is built from, so nothing can be requested before that
// line is read. POSIX signals then switch the program's behaviour or end it. Each test has its own
// temporary directory and process, so no state passes between them.
class TestPlatformSimProgram : public QObject {
    Q_OBJECT
private slots:
    void demo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString state = dir.filePath(u"state"_s);
        QProcess program;
        program.start(QStringLiteral(PLATFORM_SIM_PATH), {u"--demo"_s, u"--state-dir"_s, state});
        QVERIFY(program.waitForStarted());
        QByteArray line;
        // A read may return only part of the line, so pieces are joined until the newline arrives.
        // The 1000 ms is one polling step, not a limit; the loop also ends if the program exits,
        // and the check below then prints whatever was read.
        while (!line.contains('\n') && program.state() == QProcess::Running) {
            program.waitForReadyRead(1000);
            line += program.readAllStandardOutput();
        }
        const QJsonObject info = QJsonDocument::fromJson(line).object();
        QVERIFY2(info.contains(u"https"_s), line.constData());

        // The mask keeps only the two read bits: mode 0700 leaves nothing and passes, 0750 leaves
        // ReadGroup and fails.
        QCOMPARE(QFileInfo(state).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        const QFileInfo key(state + u"/server.key"_s);
        QVERIFY(key.exists());
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(info.value(u"caFile"_s).toString());
        QCOMPARE(ca.size(), 1);

        SimHttpClient client(ca);
        const SimReply challenge = client.postJson(QUrl(info.value(u"https"_s).toString() + u"/api/phone/challenge"_s),
                                                   {{u"user"_s, u"agent1"_s}});
        QCOMPARE(challenge.status, 200);
        QCOMPARE(challenge.json().value(u"nonce"_s).toString().size(), 32);
        // The file name is appended directly, so edgeListBaseUrl has to end in a slash, while the
        // https value must not.
        QCOMPARE(client.get(QUrl(info.value(u"edgeListBaseUrl"_s).toString() + u"edges.json.sig"_s)).body,
                 client.get(QUrl(info.value(u"edgeListBaseUrl"_s).toString() + u"edges.json.sig"_s)).body);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(-1));
        // A process killed by an unhandled SIGTERM would report CrashExit, so this shows that the
        // program handles the signal itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // SIGUSR1 makes the platform fail outcomes, SIGUSR2 ends that: a post without a session is
    // answered 503 in between, and refused as unauthorized (the simulator's own answer) after.
    void outcomesFailBetweenTheSignals() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess program;
        program.start(QStringLiteral(PLATFORM_SIM_PATH), {u"--demo"_s, u"--state-dir"_s, dir.filePath(u"state"_s)});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        // Searches everything printed since the start, so a text that appeared earlier matches at
        // once. Wait for a different text at each step.
        const auto said = [&](const QByteArray &text) {
            while (!output.contains(text) && program.state() == QProcess::Running) {
                program.waitForReadyRead(1000);
                output += program.readAllStandardOutput();
            }
            return output.contains(text);
        };
        QVERIFY(said("\n"));
        // The output may already hold more than the first line, and trailing text would make the
        // JSON parse fail.
        const QJsonObject info = QJsonDocument::fromJson(output.left(output.indexOf('\n'))).object();
        SimHttpClient client(QSslCertificate::fromPath(info.value(u"caFile"_s).toString()));
        const QUrl outcome(info.value(u"https"_s).toString() + u"/api/phone/v1/calls/c1/outcome"_s);
        const QJsonObject body{{u"outcomeId"_s, u"sale"_s}};
        QCOMPARE(client.postJson(outcome, body).status, 401);

        ::kill(pid_t(program.processId()), SIGUSR1);
        // Signals are delivered asynchronously; posting before this message could still get the
        // 401.
        QVERIFY(said("failing outcomes"));
        QCOMPARE(client.postJson(outcome, body).status, 503);
        // The second post shows that the failure lasts beyond one request, and the GET after it
        // that edge list files are still served.
        QCOMPARE(client.postJson(outcome, body).status, 503);
        QCOMPARE(client.get(QUrl(info.value(u"edgeListBaseUrl"_s).toString() + u"edges.json.sig"_s)).status, 200);

        ::kill(pid_t(program.processId()), SIGUSR2);
        QVERIFY(said("outcomes answered again"));
        QCOMPARE(client.postJson(outcome, body).status, 401);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(-1));
        QCOMPARE(program.exitCode(), 0);
    }

    void refusedScenario() {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"s.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"world":{"users":[{"user":"x","role":"boss"}]}})");
        // Closing flushes the buffered text to disk before the program opens the file.
        file.close();
        QProcess program;
        program.start(QStringLiteral(PLATFORM_SIM_PATH), {u"--scenario"_s, file.fileName()});
        QVERIFY(program.waitForFinished(-1));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardError().contains("role"));
    }
};

QTEST_GUILESS_MAIN(TestPlatformSimProgram)
#include "tst_PlatformSimProgram.moc"
