// The outcome queue killed with SIGKILL at many moments: while its file is being replaced,
// between the platform's 201 and the file recording it, during a back-off and at random acks.
// A helper program owns the queue over the real client; the simulated platform runs here. Over
// all runs, and a last one that drains: every acknowledged outcome is recorded exactly once
// with its first key, an unacknowledged one is never sent under two keys, the file always
// parses, no temporary is left, and, with an encrypted profile, neither notes nor call ids can
// be read in the file's bytes.
#include "sim/PlatformSim.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
// One start of the helper; its output lines as they come.
class HelperRun {
public:
    HelperRun(const QStringList &arguments, const QProcessEnvironment &environment) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer.append(m_process.readAllStandardOutput());
            qsizetype end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                m_lines << QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
            }
        });
        m_process.start(QStringLiteral(RURU_OUTCOME_HELPER), arguments);
    }
    ~HelperRun() { kill(); }
    bool has(const QString &prefix) const {
        for (const QString &line : m_lines)
            if (line.startsWith(prefix))
                return true;
        return false;
    }
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &line : m_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList lines() const { return m_lines; }
    void write(const QByteArray &bytes) { m_process.write(bytes); }
    void closeInput() { m_process.closeWriteChannel(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    // SIGCONT by pid: a helper that held itself at a checkpoint goes on.
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    // SIGKILL by pid, then reaped.
    void kill() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};
} // namespace

class TestOutcomeQueueKill : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    sim::PlatformSim m_platform;
    QTemporaryDir m_dir;
    QByteArray m_token;

    // The helper's exit may come while Qt's HTTP thread is still freeing its TLS connections,
    // which the leak check at exit would report under no frame of ours, failing the exit status
    // the test reads. The queue's own leaks are found by the tests that run it in their process.
    QProcessEnvironment helperEnvironment(const QString &root) const {
        QProcessEnvironment environment = m_bus.programEnvironment(root + u"/home"_s);
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        return environment;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_bus.startWithKeyring());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        QVERIFY(m_dir.isValid());
        QByteArray pem;
        for (const QSslCertificate &certificate : m_platform.caCertificates())
            pem += certificate.toPem();
        QVERIFY(writeFileBytes(m_dir.filePath(u"ca.pem"_s), pem));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
    }
    void cleanupTestCase() {
        m_platform.stop();
        m_bus.stop();
    }

    void killedAtManyMoments_data() {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain profile") << false;
        QTest::newRow("encrypted profile") << true;
    }
    void killedAtManyMoments() {
        QFETCH(bool, encrypted);
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const QString folder = root + u"/data/outcomes"_s;
        const QString file = folder + u"/pending.json"_s;
        QVERIFY(QDir().mkpath(root + u"/config"_s));
        const QString prefix = encrypted ? u"enc"_s : u"plain"_s;
        QStringList common{u"--file"_s, file, u"--base"_s, m_platform.httpsUrl().toString(), u"--token"_s,
                           QString::fromUtf8(m_token), u"--ca"_s, m_dir.filePath(u"ca.pem"_s)};
        if (encrypted)
            common << u"--profile"_s << root;
        const QProcessEnvironment environment = helperEnvironment(root);

        QHash<QString, QString> acknowledged; // call id -> key
        QHash<QString, QString> notes;        // call id -> notes sent
        int next = 0;
        bool checkedBytes = false;
        QRandomGenerator random(encrypted ? 4242 : 1717);
        const int runs = 32;
        const int perRun = 3;
        for (int run = 0; run < runs; ++run) {
            const int moment = run % 4;
            QStringList arguments = common;
            if (moment == 0 && !encrypted)
                arguments << u"--stop-at"_s << u"temporary-written"_s << u"--stop-after"_s
                          << QString::number(1 + random.bounded(2 * perRun));
            if (moment == 1)
                arguments << u"--stop-at"_s << u"delivered-unrecorded"_s << u"--stop-after"_s
                          << QString::number(1 + random.bounded(perRun));
            if (moment == 2) {
                arguments << u"--retry-ms"_s << u"3000"_s;
                m_platform.script().add("POST", u"/api/phone/v1/calls/*/outcome"_s,
                                        sim::SimAnswer::error(503, u"busy"_s), 50);
            }
            HelperRun helper(arguments, environment);
            QTRY_VERIFY_WITH_TIMEOUT(helper.has(u"open "_s) || !helper.running(), 60000);
            QVERIFY2(helper.has(u"open "_s), qPrintable(helper.lines().join(u'\n')));
            QVERIFY2(!helper.has(u"unreadable"_s), "a killed write left a file the queue could not read");
            QByteArray input;
            for (int i = 0; i < perRun; ++i) {
                const QString callId = u"%1-call-%2"_s.arg(prefix).arg(next++);
                notes.insert(callId, u"note-secret-%1-%2"_s.arg(prefix).arg(next));
                input += callId.toUtf8() + ' ' + notes.value(callId).toUtf8() + '\n';
            }
            helper.write(input);
            const auto collectAcks = [&] {
                for (const QString &line : helper.lines()) {
                    const QStringList parts = line.split(u' ');
                    if (parts.value(0) == u"ack"_s && !acknowledged.contains(parts.value(1)))
                        acknowledged.insert(parts.value(1), parts.value(2));
                }
            };
            if ((moment == 0 && !encrypted) || moment == 1) {
                QTRY_VERIFY_WITH_TIMEOUT(helper.has(u"stopped"_s) || helper.count(u"delivered "_s) >= perRun, 60000);
            } else if (moment == 2) {
                const int before = m_platform.requests().size();
                QTRY_VERIFY_WITH_TIMEOUT(helper.count(u"ack "_s) + helper.count(u"nak "_s) == perRun, 60000);
                QTRY_VERIFY_WITH_TIMEOUT(m_platform.requests().size() > before, 60000);
                if (encrypted) {
                    const QByteArray bytes = readFileBytes(file);
                    QVERIFY(!bytes.isEmpty());
                    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
                        QVERIFY2(!bytes.contains(it.value().toUtf8()), "notes readable in the encrypted file");
                        QVERIFY2(!bytes.contains(it.key().toUtf8()), "a call id readable in the encrypted file");
                    }
                    checkedBytes = true;
                }
            } else {
                const int acks = 1 + random.bounded(perRun);
                QTRY_VERIFY_WITH_TIMEOUT(helper.count(u"ack "_s) + helper.count(u"nak "_s) >= acks, 60000);
            }
            const bool stoppedMidReplace = moment == 0 && helper.has(u"stopped"_s);
            helper.kill();
            collectAcks();
            // The kill came while the new file stood whole beside the old one.
            if (stoppedMidReplace)
                QVERIFY(QFile::exists(file + u".new"_s));
            m_platform.script().clear();
            // Whatever moment the kill came at, the file is whole.
            if (!encrypted && QFile::exists(file)) {
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(readFileBytes(file), &error);
                QVERIFY2(error.error == QJsonParseError::NoError && document.isArray(), qPrintable(readFileBytes(file)));
            }
        }
        QVERIFY(!encrypted || checkedBytes);
        QVERIFY(acknowledged.size() >= runs);

        // A last start drains the queue and ends by itself once its input is closed.
        HelperRun last(common, environment);
        QTRY_VERIFY_WITH_TIMEOUT(last.has(u"open "_s) || !last.running(), 60000);
        QVERIFY(!last.has(u"unreadable"_s));
        last.closeInput();
        QTRY_VERIFY_WITH_TIMEOUT(!last.running(), 120000);
        QCOMPARE(last.exitCode(), 0);

        for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
            const QString &callId = it.key();
            QSet<QByteArray> keys;
            for (const auto &post : m_platform.requestsTo(u"/api/phone/v1/calls/%1/outcome"_s.arg(callId)))
                keys.insert(post.header("Idempotency-Key"));
            QVERIFY2(keys.size() <= 1, qPrintable(u"%1 sent under %2 keys"_s.arg(callId).arg(keys.size())));
            if (!acknowledged.contains(callId))
                continue;
            const auto recorded = m_platform.world().call(callId).outcome;
            QVERIFY2(recorded.has_value(), qPrintable(u"acknowledged %1 never recorded"_s.arg(callId)));
            QCOMPARE(recorded->value(u"notes"_s).toString(), it.value());
            QCOMPARE(*keys.cbegin(), acknowledged.value(callId).toUtf8());
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"pending.json"_s});
        if (encrypted)
            QVERIFY(!readFileBytes(file).contains("callId"));
    }

    // Two programs on one folder, one saving while the other starts: the start leaves the
    // live save's temporary alone, and the save is acknowledged once it goes on. Fault: the
    // start took the temporary for a killed write's and removed it; the save then failed as
    // "Outcome not saved: it could not be written to disk".
    void startBesideALiveSave() {
        const QString root = m_dir.filePath(u"beside"_s);
        const QString file = root + u"/data/outcomes/pending.json"_s;
        QVERIFY(QDir().mkpath(root + u"/config"_s));
        const QStringList common{u"--file"_s, file, u"--base"_s, m_platform.httpsUrl().toString(), u"--token"_s,
                                 QString::fromUtf8(m_token), u"--ca"_s, m_dir.filePath(u"ca.pem"_s)};
        const QProcessEnvironment environment = helperEnvironment(root);
        HelperRun saving(common + QStringList{u"--hold-at"_s, u"temporary-written"_s}, environment);
        QTRY_VERIFY_WITH_TIMEOUT(saving.has(u"open "_s) || !saving.running(), 60000);
        saving.write("beside-call note-beside\n");
        QTRY_VERIFY_WITH_TIMEOUT(saving.has(u"held "_s) || !saving.running(), 60000);
        QVERIFY2(saving.has(u"held temporary-written"_s), qPrintable(saving.lines().join(u'\n')));
        QVERIFY(QFile::exists(file + u".new"_s));

        HelperRun starting(common, environment);
        QTRY_VERIFY_WITH_TIMEOUT(starting.has(u"open "_s) || !starting.running(), 60000);
        QVERIFY2(starting.has(u"open 0"_s), qPrintable(starting.lines().join(u'\n')));
        QVERIFY(QFile::exists(file + u".new"_s));

        saving.resume();
        QTRY_VERIFY_WITH_TIMEOUT(saving.has(u"ack beside-call "_s) || saving.has(u"nak "_s) || !saving.running(), 60000);
        QVERIFY2(saving.has(u"ack beside-call "_s), qPrintable(saving.lines().join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(saving.has(u"delivered beside-call"_s) || !saving.running(), 60000);
        QVERIFY(saving.has(u"delivered beside-call"_s));
        const auto recorded = m_platform.world().call(u"beside-call"_s).outcome;
        QVERIFY(recorded.has_value());
        QCOMPARE(recorded->value(u"notes"_s).toString(), u"note-beside"_s);
    }

    // A plaintext file found when the encrypted profile opens (written before the profile was
    // encrypted, or in the earlier form) is read once and rewritten encrypted; none of its
    // outcomes is lost, and each is sent under the key it already had.
    void plaintextFileRewrittenEncrypted_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("array") << QByteArray("[{\"callId\":\"mig-a\",\"body\":\"{\\\"outcomeId\\\":\\\"sale\\\","
                                             "\\\"notes\\\":\\\"plain-note-a\\\"}\",\"key\":\"key-mig-a\","
                                             "\"attempts\":1,\"created\":\"%1\"}]");
        QTest::newRow("earlier form")
            << QByteArray("{\"items\":[{\"callId\":\"mig-b\",\"outcome\":{\"outcomeId\":\"sale\","
                          "\"notes\":\"plain-note-b\"},\"key\":\"key-mig-b\"}]}");
    }
    void plaintextFileRewrittenEncrypted() {
        QFETCH(QByteArray, file);
        const QString root = m_dir.filePath(u"migration-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const QString path = root + u"/data/outcomes/pending.json"_s;
        QVERIFY(QDir().mkpath(root + u"/config"_s));
        const QByteArray content = file.replace("%1", QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(writeFileBytes(path, content));
        const QString callId = QString::fromLatin1(QTest::currentDataTag()) == u"array"_s ? u"mig-a"_s : u"mig-b"_s;
        const QProcessEnvironment environment = helperEnvironment(root);
        QStringList arguments{u"--file"_s, path, u"--base"_s, m_platform.httpsUrl().toString(), u"--token"_s,
                              QString(), u"--ca"_s, m_dir.filePath(u"ca.pem"_s), u"--profile"_s, root};
        {
            // No token: the outcome stays, now in the encrypted file.
            HelperRun helper(arguments, environment);
            QTRY_VERIFY_WITH_TIMEOUT(helper.has(u"open "_s) || !helper.running(), 60000);
            QVERIFY2(helper.has(u"open 1"_s), qPrintable(helper.lines().join(u'\n')));
        }
        const QByteArray bytes = readFileBytes(path);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(callId.toUtf8()));
        QVERIFY(!bytes.contains("plain-note"));
        arguments[5] = QString::fromUtf8(m_token);
        HelperRun helper(arguments, environment);
        QTRY_VERIFY_WITH_TIMEOUT(helper.has(u"delivered "_s + callId) || !helper.running(), 60000);
        QVERIFY2(helper.has(u"delivered "_s + callId), qPrintable(helper.lines().join(u'\n')));
        const auto posts = m_platform.requestsTo(u"/api/phone/v1/calls/%1/outcome"_s.arg(callId));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.at(0).header("Idempotency-Key"), "key-" + callId.toUtf8());
        QVERIFY(m_platform.world().call(callId).outcome->value(u"notes"_s).toString().startsWith(u"plain-note"_s));
    }
};

QTEST_GUILESS_MAIN(TestOutcomeQueueKill)
#include "tst_OutcomeQueueKill.moc"
