// The program's crash-report test switch, on the real program with an endpoint of the test's
// own (a loopback HTTPS listener) under a bus of the test's own: with consent the program aborts
// and its crash handler leaves a dump of every thread; the next start sends it once, read back
// by llvm's obj2yaml without a line secret on its stack, and deletes it after the flush, while
// a flush that times out keeps it. Without consent the program ends with 2 and its message,
// writes nothing and connects nowhere.
#include "tests/support/CrashReportListener.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProcessStop.h"
#include "tests/support/TestCertificates.h"
#include "tests/tool/crash/MinidumpYaml.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kUser = "crashagent7";
const QByteArray kPassword = "Line-Secret-Vq8ZkT";

} // namespace

class TestAppCrashTest : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    TestCertificates m_certificates;
    CrashReportListener m_listener;

    QString instanceName(const QString &instance) const { return u"rururarezov-"_s + instance; }
    QString database(const QString &instance) const {
        return m_home.filePath(u"data/"_s + instanceName(instance) + u"/sentry"_s);
    }
    QStringList dumps(const QString &instance) const {
        QStringList found;
        QDirIterator it(database(instance), {u"*.dmp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    // The profile's configuration before its first start: consent as given, and a line whose
    // user name and password the program remembers as secrets.
    bool writeProfile(const QString &instance, bool consent) {
        const QString folder = m_home.filePath(u"config/"_s + instanceName(instance));
        QFile rc(folder + u"/tavrelrc"_s);
        if (!QDir().mkpath(folder) || !rc.open(QIODevice::WriteOnly))
            return false;
        QByteArray text = "[ui]\n";
        if (consent)
            text += "send_crash_reports=1\n";
        text += "[auth_info_0]\nusername=" + kUser + "\ndomain=example.org\npasswd=" + kPassword + "\n";
        return rc.write(text) == text.size();
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = m_bus.displayProgramEnvironment(m_home.path());
        env.insert(u"RURU_TEST_CRASH_DSN"_s, u"https://0123456789abcdef0123456789abcdef@127.0.0.1:%1/1"_s.arg(m_listener.port()));
        env.insert(u"RURU_TEST_CRASH_CA"_s, m_certificates.caFile());
        env.insert(u"RURURAREZOV_UPDATE_DISABLED"_s, u"1"_s);
        // The crash is the program's to record: the sanitizer's own handler stays out of it.
        const QString asan = env.value(u"ASAN_OPTIONS"_s);
        env.insert(u"ASAN_OPTIONS"_s, (asan.isEmpty() ? QString() : asan + u':') + u"handle_segv=0:handle_abort=0"_s);
        return env;
    }

    struct Ended {
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QByteArray err;
    };
    Ended runToEnd(const QString &instance, const QStringList &arguments) {
        QProcess program;
        endWithStartingThread(program);
        program.setProcessEnvironment(environment());
        QSignalSpy finished(&program, &QProcess::finished);
        program.start(QStringLiteral(RURU_EXECUTABLE), QStringList{u"--test-instance"_s, instance} + arguments);
        if (!program.waitForStarted(30000) || !finished.wait(120000)) {
            stopProcess(program);
            return {};
        }
        return {program.exitStatus(), program.exitCode(), program.readAllStandardError()};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startKeyring());
        QVERIFY(QDir().mkpath(m_home.filePath(u"certificates"_s)));
        QVERIFY2(m_certificates.make(m_home.filePath(u"certificates"_s)), qPrintable(m_certificates.error()));
        QVERIFY(m_listener.start(m_certificates));
    }

    void withoutConsentEndsWithTwo() {
        m_listener.reset();
        QVERIFY(writeProfile(u"off"_s, false));
        const Ended ended = runToEnd(u"off"_s, {u"--sentry-test-crash"_s});
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 2);
        QVERIFY2(ended.err.contains("Sentry test crash skipped: reporting is disabled.\n"), ended.err.constData());
        QVERIFY(dumps(u"off"_s).isEmpty());
        QCOMPARE(m_listener.connections(), 0);
    }

    void crashThenNextStart_data() {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<bool>("answered");
        QTest::newRow("sent and deleted") << u"sent"_s << true;
        QTest::newRow("flush timed out, kept") << u"kept"_s << false;
    }
    void crashThenNextStart() {
        QFETCH(QString, instance);
        QFETCH(bool, answered);
        m_listener.reset();
        m_listener.setAnswering(answered);
        QVERIFY(writeProfile(instance, true));

        const Ended crashed = runToEnd(instance, {u"--sentry-test-crash"_s});
        QCOMPARE(crashed.status, QProcess::CrashExit);
        QCOMPARE(crashed.code, SIGABRT);
        const QStringList written = dumps(instance);
        QCOMPARE(written.size(), 1);
        QFile meta(written.first().chopped(4) + u".meta"_s);
        QVERIFY(meta.open(QIODevice::ReadOnly));
        QCOMPARE(meta.readAll(), QByteArray("writer=handler\n"));

        // The next, ordinary start sends what the crash left.
        QProcess program;
        endWithStartingThread(program);
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(RURU_EXECUTABLE), {u"--test-instance"_s, instance});
        QVERIFY(program.waitForStarted(30000));
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.requests(), 1, 120000);
        if (answered) {
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(written.first()), 30000);
        } else {
            // Well past the flush's 2000 ms: the unconfirmed report stays for a later start.
            QTest::qWait(5000);
            QVERIFY(QFile::exists(written.first()));
        }
        stopProcess(program);
        m_listener.setAnswering(true);
        QCOMPARE(m_listener.requests(), 1);
        if (!answered)
            return;

        const QByteArrayList payloads = dumpsIn(m_listener.bodies().first());
        QCOMPARE(payloads.size(), 1);
        QString error;
        const QString yaml = MinidumpYaml::toYaml(payloads.first(), &error);
        QVERIFY2(!yaml.isEmpty(), qPrintable(error));
        QVERIFY(yaml.contains(u"Exception Code:  0x%1\n"_s.arg(QString::number(SIGABRT, 16).toUpper())));
        // Every thread of the program, with its registers: the GUI thread and the SDK thread at least.
        static const QRegularExpression thread(u"^      - Thread Id:\\s+0x[0-9A-F]+$"_s, QRegularExpression::MultilineOption);
        int threads = 0;
        for (auto m = thread.globalMatch(yaml); m.hasNext(); m.next())
            ++threads;
        QVERIFY2(threads >= 2, qPrintable(yaml.left(2000)));
        const QStringList names = yaml.split(u'\n').filter(u"Module Name:"_s);
        QVERIFY(names.size() > 1);
        for (const QString &name : names)
            QCOMPARE(name.trimmed(), u"Module Name:     module"_s);
        QVERIFY(yaml.contains(QRegularExpression(u"CodeView Record: '?4C457042[0-9A-F]{8,}"_s)));
        const QString upper = yaml.toUpper();
        for (const QByteArray &secret : {kUser, kPassword})
            for (int k = 0; k + 5 <= secret.size(); ++k)
                QVERIFY(!upper.contains(QString::fromLatin1(secret.mid(k, 5).toHex().toUpper())));
    }
};

QTEST_GUILESS_MAIN(TestAppCrashTest)
#include "tst_AppCrashTest.moc"
