// A program that reports crashes as the application does crashes, by SIGSEGV and by abort, with
// a remembered secret (UTF-8 and UTF-16), a ten-digit number and key material on its stack;
// started again on the same database it sends one report to an HTTPS endpoint of the test's
// own, and the dump in it, read by llvm's obj2yaml, holds only the kept streams and a stack
// without the secret, the key or more than four digits of the number. The crash handler program
// records every thread; without it, or where the process may not be traced, the process records
// its crashing thread itself. Without consent no dump is written and the endpoint sees no
// connection.
#include "MinidumpYaml.h"
#include "tests/support/ProcessStop.h"
#include "tests/support/CrashReportListener.h"
#include "tests/support/TestCertificates.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString hexOf(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray utf16le(const QByteArray &ascii) {
    QByteArray wide;
    for (char c : ascii)
        wide.append(c).append('\0');
    return wide;
}

} // namespace

class TestCrashReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    TestCertificates m_certificates;
    CrashReportListener m_listener;

    // Runs the child to its end; its exit status and code, or the signal it died of.
    struct Outcome {
        QProcess::ExitStatus status;
        int code;
        QByteArray output;
    };
    Outcome runChild(const QString &mode, const QString &database, bool consent, const QString &handler = u"none"_s,
                     const QStringList &wrapper = {}) {
        QProcess child;
        endWithStartingThread(child);
        // The crash is the program's to record: the sanitizer's own handler stays out of it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString asan = environment.value(u"ASAN_OPTIONS"_s);
        // Nor does it give the threads alternate signal stacks of its own: the program does.
        environment.insert(u"ASAN_OPTIONS"_s, (asan.isEmpty() ? QString() : asan + u':')
                                                  + u"handle_segv=0:handle_abort=0:use_sigaltstack=0"_s);
        child.setProcessEnvironment(environment);
        // What the child says on its error channel (a sanitizer's report above all) is the test's.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&child, &QProcess::finished);
        QStringList arguments = wrapper;
        arguments << QString::fromUtf8(CRASH_CHILD) << mode << database << QString::number(m_listener.port())
                  << m_certificates.caFile() << (consent ? u"1"_s : u"0"_s) << handler;
        child.start(arguments.takeFirst(), arguments);
        if (!child.waitForStarted() || !finished.wait(60000)) {
            stopProcess(child);
            return {QProcess::CrashExit, -1, {}};
        }
        return {child.exitStatus(), child.exitCode(), child.readAllStandardOutput()};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir().mkpath(m_root.filePath(u"certificates"_s)));
        QVERIFY2(m_certificates.make(m_root.filePath(u"certificates"_s)), qPrintable(m_certificates.error()));
        QVERIFY(m_listener.start(m_certificates));
    }

    void crashThenSend_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<QStringList>("wrapper");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("writer");
        // A sandbox: the process may not be traced (it is not dumpable), and neither it nor its
        // handler has the capability that would override that, which root has to give up first.
        const QStringList sandbox = geteuid() == 0
            ? QStringList{u"setpriv"_s, u"--inh-caps=-sys_ptrace"_s, u"--bounding-set=-sys_ptrace"_s, u"--"_s}
            : QStringList();
        QTest::newRow("SIGSEGV, handler") << u"segv"_s << true << true << QStringList() << SIGSEGV << "writer=handler\n"_ba;
        QTest::newRow("abort, handler") << u"abort"_s << true << true << QStringList() << SIGABRT << "writer=handler\n"_ba;
        QTest::newRow("SIGSEGV, no handler") << u"segv"_s << true << false << QStringList() << SIGSEGV
                                            << "writer=in-process\n"_ba;
        QTest::newRow("abort, no handler") << u"abort"_s << true << false << QStringList() << SIGABRT
                                          << "writer=in-process\n"_ba;
        QTest::newRow("SIGSEGV, tracing refused") << u"sandboxed"_s << true << true << sandbox << SIGSEGV
                                                 << "writer=in-process\n"_ba;
        // A worker thread's stack used up: the signal handler runs on that thread's own
        // alternate stack.
        QTest::newRow("worker stack overflow, handler") << u"overflow"_s << true << true << QStringList() << SIGSEGV
                                                        << "writer=handler\n"_ba;
        QTest::newRow("worker stack overflow, no handler") << u"overflow"_s << true << false << QStringList() << SIGSEGV
                                                           << "writer=in-process\n"_ba;
        QTest::newRow("SIGSEGV without consent") << u"segv"_s << false << true << QStringList() << SIGSEGV << QByteArray();
    }
    void crashThenSend() {
        QFETCH(QString, mode);
        QFETCH(bool, consent);
        QFETCH(bool, handler);
        QFETCH(QStringList, wrapper);
        QFETCH(int, signal);
        QFETCH(QByteArray, writer);
        const QString database = m_root.filePath(u"db-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        m_listener.reset();

        const Outcome crashed =
            runChild(mode, database, consent, handler ? QString::fromUtf8(CRASH_HANDLER) : u"none"_s, wrapper);
        QCOMPARE(crashed.status, QProcess::CrashExit);
        QCOMPARE(crashed.code, signal);
        QStringList dumps;
        QDirIterator it(database, {u"*.dmp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            dumps << it.next();
        QCOMPARE(dumps.size(), consent ? 1 : 0);
        if (consent) {
            QCOMPARE(QFileInfo(dumps.first()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                     QFile::Permissions());
            QFile meta(dumps.first().chopped(4) + u".meta"_s);
            QVERIFY(meta.open(QIODevice::ReadOnly));
            QCOMPARE(meta.readAll(), writer);
        }

        const Outcome sent = runChild(u"send"_s, database, consent);
        QCOMPARE(sent.status, QProcess::NormalExit);
        QCOMPARE(sent.code, 0);
        if (!consent) {
            QCOMPARE(m_listener.connections(), 0);
            return;
        }
        QTRY_COMPARE(m_listener.bodies().size(), 1);
        const QByteArrayList payloads = dumpsIn(m_listener.bodies().first());
        QCOMPARE(payloads.size(), 1);
        // Sent and confirmed: the report is gone from the database.
        QVERIFY(!QFile::exists(dumps.first()));

        QString error;
        const QString yaml = MinidumpYaml::toYaml(payloads.first(), &error);
        QVERIFY2(!yaml.isEmpty(), qPrintable(error));
        static const QRegularExpression type(u"^  - Type:\\s+(\\w+)$"_s, QRegularExpression::MultilineOption);
        QStringList types;
        for (auto m = type.globalMatch(yaml); m.hasNext();)
            types << m.next().captured(1);
        types.sort();
        QCOMPARE(types, (QStringList{u"Exception"_s, u"MemoryList"_s, u"MiscInfo"_s, u"ModuleList"_s, u"SystemInfo"_s,
                                     u"ThreadList"_s}));
        QVERIFY(yaml.contains(u"Exception Code:  0x%1\n"_s.arg(QString::number(signal, 16).toUpper())));
        const QStringList names = yaml.split(u'\n').filter(u"Module Name:"_s);
        QVERIFY(names.size() > 1);
        for (const QString &name : names)
            QCOMPARE(name.trimmed(), u"Module Name:     module"_s);
        // The modules carry their GNU build ids ("LEpB" and the id) for symbols.
        QVERIFY(yaml.contains(QRegularExpression(u"CodeView Record: '?4C457042[0-9A-F]{8,}"_s)));
        // The handler records every thread with its registers: the crashing one and the two
        // waiting beside it; the process itself only the crashing one.
        static const QRegularExpression thread(u"^      - Thread Id:\\s+0x[0-9A-F]+$"_s, QRegularExpression::MultilineOption);
        int threads = 0;
        for (auto m = thread.globalMatch(yaml); m.hasNext(); m.next())
            ++threads;
        if (writer == "writer=handler\n")
            QVERIFY2(threads >= 3, qPrintable(yaml.left(2000)));
        else
            QCOMPARE(threads, 1);

        static const QRegularExpression memory(u"Memory Ranges:\\n\\s+- Start of Memory Range: 0x[0-9A-F]+\\n\\s+Content:\\s+([0-9A-F]+)"_s);
        const QString stack = memory.match(yaml).captured(1);
        QVERIFY(stack.size() > 64);
        // Return addresses stay for the stack walk; nothing else of the stack does.
        QVERIFY(stack.contains(QRegularExpression(u"[1-9A-F]"_s)));
        const QByteArray secret("Agent-Secret-Zq7KxW");
        for (int k = 0; k + 4 <= secret.size(); ++k) {
            QVERIFY(!stack.contains(hexOf(secret.mid(k, 4))));
            QVERIFY(!stack.contains(hexOf(utf16le(secret.mid(k, 4)))));
        }
        const QByteArray number("4155550123");
        for (int k = 0; k + 5 <= number.size(); ++k)
            QVERIFY(!stack.contains(hexOf(number.mid(k, 5))));
        QByteArray key;
        for (int k = 0; k < 32; ++k)
            key.append(char(0xA5 ^ (k * 29)));
        for (int k = 0; k + 4 <= key.size(); ++k)
            QVERIFY(!stack.contains(hexOf(key.mid(k, 4))));
    }
};

QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_CrashReport.moc"
