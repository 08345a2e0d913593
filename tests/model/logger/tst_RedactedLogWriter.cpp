#include "model/logger/RedactedLogWriter.h"

#include "tests/support/ProcessStop.h"
#include "tool/logger/CrashFlush.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Longer than any test: what is held is written only by what the test does.
constexpr auto kNeverDue = std::chrono::hours(1);

// The child process of the crash tests writes into the folder it is given, tells the test on
// its standard output, and then waits to be killed or crashes the way the test chose.
constexpr const char *kChildMode = "RURU_LOG_WRITER_CHILD";
constexpr const char *kChildDir = "RURU_LOG_WRITER_DIR";
constexpr int kChildEntries = 300;

// What a crash handler does first: write the log lines still in memory, then die as the
// signal would have it.
void crashHandler(int signal) {
    CrashFlush::run();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int runChild() {
    const QByteArray mode = qgetenv(kChildMode);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    RedactedLogWriter writer(QString::fromLocal8Bit(qgetenv(kChildDir)), u"t"_s, 5 * 1024 * 1024, 10, kNeverDue);
    if (mode == "kill") {
        // Every tenth entry a warning, and messages after the last one that the kill may take.
        for (int i = 0; i < kChildEntries; ++i) {
            const bool warning = i % 10 == 9;
            writer.append(u"sip"_s, warning ? u"WARNING"_s : u"MESSAGE"_s, u"entry %1"_s.arg(i));
        }
    } else {
        std::signal(SIGABRT, &crashHandler);
        for (int i = 0; i < kChildEntries; ++i)
            writer.append(u"sip"_s, u"MESSAGE"_s, u"entry %1"_s.arg(i));
    }
    std::fputs("written\n", stdout);
    std::fflush(stdout);
    if (mode == "crash")
        std::abort();
    if (mode == "exit")
        std::exit(0); // the writer is never closed
    for (;;)
        pause();
}

// Sets a crash-flush slot aside until the end of a test.
void heldSlot(void *) noexcept {}

} // namespace

class TestRedactedLogWriter : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString file(const QString &name) const { return m_dir->filePath(name); }
    QString gen(int n) const {
        return n == 0 ? file(u"t.log"_s) : file(u"t.%1.log"_s.arg(n));
    }
    QString staging() const { return file(u"t.staging.log"_s); }

    static void put(const QString &path, const QByteArray &content) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }
    static QByteArray read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Content at or above the 1024-byte minimum, so that the next entry rotates.
    static QByteArray full(const char *tag) {
        QByteArray bytes(tag);
        bytes += '\n';
        bytes += QByteArray(1100, 'x');
        bytes += '\n';
        return bytes;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // The exact entry format: time with milliseconds after a full stop, then " | " separators.
    void entryFormat() {
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 5 * 1024 * 1024, 10);
        QVERIFY(writer.append(u"app"_s, u"WARNING"_s, u"line one"_s));
        const QString content = QString::fromUtf8(read(gen(0)));
        static const QRegularExpression format(
            uR"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \| WARNING \| app \| line one\n$)"_s);
        QVERIFY2(format.match(content).hasMatch(), qPrintable(content));
    }

    // Every field goes through the file rules before it touches the disk.
    void fieldsAreRedactedForTheFile() {
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 5 * 1024 * 1024, 10);
        QVERIFY(writer.append(u"app"_s, u"WARNING"_s, u"connect 192.168.1.20 ok"_s));
        QVERIFY(writer.append(u"host myhost.lan"_s, u"MESSAGE"_s, u"carriage\rreturn"_s));
        const QStringList lines = QString::fromUtf8(read(gen(0))).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].endsWith(u" | WARNING | app | connect [endpoint] ok"_s), qPrintable(lines[0]));
        QVERIFY(!read(gen(0)).contains("192.168"));
        QVERIFY2(lines[1].endsWith(u" | MESSAGE | host [endpoint] | carriage\\rreturn"_s), qPrintable(lines[1]));
    }

    void firstAppendCreatesTheDirectory() {
        const QString nested = m_dir->filePath(u"a/b/logs"_s);
        RedactedLogWriter writer(nested, u"t"_s, 1024, 2);
        QVERIFY(!QFileInfo::exists(nested));
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"m"_s));
        QVERIFY(QFileInfo(nested + u"/t.log"_s).isFile());
        // Logs are private: the folders made for them and the file are the owner's only.
        const auto mode = [](const QString &path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        for (const QString &folder : {m_dir->filePath(u"a"_s), m_dir->filePath(u"a/b"_s), nested})
            QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(nested + u"/t.log"_s), 0600);
    }

    // The tests run as root, which ignores read-only folders, so the folder is placed under a
    // regular file to make its creation fail.
    void uncreatableDirectoryDropsTheEntry() {
        put(file(u"plain"_s), "x");
        RedactedLogWriter writer(file(u"plain/sub"_s), u"t"_s, 1024, 2);
        QVERIFY(!writer.append(u"d"_s, u"MESSAGE"_s, u"m"_s));
        QVERIFY(!writer.append(u"d"_s, u"MESSAGE"_s, u"m"_s));
        QVERIFY(writer.files().isEmpty());
    }

    // A write that does not reach the disk must not be reported as written: the current file
    // is a link to /dev/full, where every write fails with "no space left".
    void failedWriteIsReported() {
        QVERIFY(QFile::link(u"/dev/full"_s, gen(0)));
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024, 2);
        QVERIFY(!writer.append(u"d"_s, u"MESSAGE"_s, u"lost"_s));
    }

    void lineFeedBeforeAppendingToAnUnterminatedFile_data() {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("unterminated") << QByteArray("half") << QByteArray("half\n");
        QTest::newRow("terminated") << QByteArray("whole\n") << QByteArray("whole\n");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void lineFeedBeforeAppendingToAnUnterminatedFile() {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, prefix);
        put(gen(0), existing);
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024 * 1024, 2);
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"new"_s));
        const QByteArray content = read(gen(0));
        QVERIFY2(content.startsWith(prefix), content.constData());
        // The entry starts right after the old content, with the year of its time.
        QVERIFY(content.mid(prefix.size()).startsWith("20"));
        QVERIFY(content.endsWith(" | MESSAGE | d | new\n"));
        QCOMPARE(content.count('\n'), prefix.count('\n') + 1);
    }

    // A size of 10 is raised to 1024 bytes and one file to two.
    void lowerBounds() {
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 10, 1);
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"first"_s));
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"second"_s));
        QVERIFY(!QFileInfo::exists(gen(1)));  // far below 1024 bytes: no rotation

        const QString big(1100, u'y');
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, big));
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"third"_s));
        QVERIFY(QFileInfo::exists(gen(1)));
        QVERIFY(QString::fromUtf8(read(gen(1))).contains(big));
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, big));
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"fourth"_s));
        // Two files kept: the second rotation drops the oldest instead of making a generation 2.
        QVERIFY(!QFileInfo::exists(gen(2)));
        QVERIFY(read(gen(1)).contains("third"));
        QVERIFY(!read(gen(1)).contains("first"));
        QVERIFY(read(gen(0)).contains("fourth"));
    }

    // With every slot taken the oldest generation goes and each generation moves up one.
    void rotationAcrossTheFullSet() {
        for (int n = 1; n <= 9; ++n)
            put(gen(n), "g" + QByteArray::number(n) + "\n");
        put(gen(0), full("g0"));
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024, 10);
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"fresh"_s));
        QCOMPARE(read(gen(1)), full("g0"));
        for (int n = 1; n <= 8; ++n)
            QCOMPARE(read(gen(n + 1)), "g" + QByteArray::number(n) + "\n");
        QVERIFY(!QFileInfo::exists(file(u"t.10.log"_s)));
        QVERIFY(!QFileInfo::exists(staging()));
        QVERIFY(read(gen(0)).endsWith(" | MESSAGE | d | fresh\n"));
        QVERIFY(!writer.text().contains("g9"));
    }

    // A gap is closed by the rotation; the generations above it are left alone.
    void rotationClosesAGap() {
        put(gen(1), "g1\n");
        put(gen(2), "g2\n");
        put(gen(4), "g4\n");
        put(gen(0), full("g0"));
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024, 10);
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"fresh"_s));
        QCOMPARE(read(gen(1)), full("g0"));
        QCOMPARE(read(gen(2)), QByteArray("g1\n"));
        QCOMPARE(read(gen(3)), QByteArray("g2\n"));
        QCOMPARE(read(gen(4)), QByteArray("g4\n"));
        QVERIFY(!QFileInfo::exists(gen(5)));
    }

    // A staging file left by an interrupted rotation sits between generation 1 and the current
    // file, and the next rotation folds it in before moving the current file.
    void leftoverStagingFile() {
        put(gen(1), "g1\n");
        put(staging(), "stage\n");
        put(gen(0), full("g0"));
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024, 10);
        QCOMPARE(writer.text(), QString::fromUtf8("g1\nstage\n" + full("g0")));
        const QStringList before = writer.files();
        QCOMPARE(before.size(), 2);
        QCOMPARE(before.first(), QDir::toNativeSeparators(staging()));

        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"fresh"_s));
        QCOMPARE(read(gen(1)), full("g0"));
        QCOMPARE(read(gen(2)), QByteArray("stage\n"));
        QCOMPARE(read(gen(3)), QByteArray("g1\n"));
        QVERIFY(!QFileInfo::exists(staging()));
        QVERIFY(writer.text().startsWith(u"g1\nstage\n"_s + QString::fromUtf8(full("g0"))));
    }

    // A rename that fails keeps the entries in the oversized current file and skips the next
    // 128 rotation attempts. Root ignores folder permissions, so a directory standing under the
    // staging name blocks the rename instead.
    void renameFailureBacksOff() {
        put(gen(0), full("g0"));
        QVERIFY(QDir().mkpath(staging() + u"/keep"_s));
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024, 10);
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"kept"_s));
        QVERIFY(!QFileInfo::exists(gen(1)));
        QVERIFY(read(gen(0)).startsWith(full("g0")));
        QVERIFY(read(gen(0)).endsWith(" | d | kept\n"));

        QVERIFY(QDir(staging()).removeRecursively());
        for (int i = 0; i < 128; ++i)
            QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"skip"_s));
        QVERIFY(!QFileInfo::exists(gen(1)));
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"rotated"_s));
        QVERIFY(QFileInfo::exists(gen(1)));
        QVERIFY(read(gen(1)).endsWith(" | d | skip\n"));
        QVERIFY(read(gen(0)).endsWith(" | d | rotated\n"));
        QCOMPARE(read(gen(0)).count('\n'), 1);
    }

    void clearRemovesEveryFile() {
        put(gen(2), "g2\n");
        put(staging(), "stage\n");
        put(file(u"other.log"_s), "not ours\n");
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024, 10);
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"m"_s));
        QVERIFY(writer.clear());
        QVERIFY(writer.files().isEmpty());
        QVERIFY(!QFileInfo::exists(gen(0)));
        QVERIFY(!QFileInfo::exists(gen(2)));
        QVERIFY(!QFileInfo::exists(staging()));
        QVERIFY(QFileInfo::exists(file(u"other.log"_s)));
        QVERIFY(writer.text().isEmpty());

        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"again"_s));
        QVERIFY(read(gen(0)).endsWith(" | d | again\n"));
        QCOMPARE(writer.files(), QStringList{QDir::toNativeSeparators(gen(0))});
    }

    void filesListsTheOpenCurrentFileEvenWhenRemoved() {
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024, 10);
        QVERIFY(writer.files().isEmpty());
        QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"m"_s));
        QVERIFY(QFile::remove(gen(0)));
        QCOMPARE(writer.files(), QStringList{QDir::toNativeSeparators(gen(0))});
    }

    // An entry held in memory reaches the file on every way out of memory: the interval, a read
    // of the logs, the writer's end, a warning after it (which goes at once, after it).
    void heldEntriesReachTheFile_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("interval") << u"interval"_s;
        QTest::newRow("logs read") << u"text"_s;
        QTest::newRow("writer closed") << u"closed"_s;
        QTest::newRow("warning after it") << u"warning"_s;
        QTest::newRow("flush") << u"flush"_s;
    }
    void heldEntriesReachTheFile() {
        QFETCH(QString, way);
        auto writer = std::make_unique<RedactedLogWriter>(m_dir->path(), u"t"_s, 1024 * 1024, 2,
                                                          way == u"interval"_s ? std::chrono::milliseconds(20) : kNeverDue);
        QVERIFY(writer->append(u"d"_s, u"MESSAGE"_s, u"held"_s));
        if (way == u"text"_s) {
            QVERIFY(writer->text().endsWith(u" | MESSAGE | d | held\n"_s));
        } else if (way == u"closed"_s) {
            writer.reset();
        } else if (way == u"warning"_s) {
            QVERIFY(writer->append(u"d"_s, u"WARNING"_s, u"urgent"_s));
            const QList<QByteArray> lines = read(gen(0)).split('\n');
            QCOMPARE(lines.size(), 3);
            QVERIFY(lines[0].endsWith(" | MESSAGE | d | held"));
            QVERIFY(lines[1].endsWith(" | WARNING | d | urgent"));
        } else if (way == u"flush"_s) {
            QVERIFY(writer->flush());
        }
        QTRY_VERIFY(read(gen(0)).contains(" | MESSAGE | d | held\n"));
    }

    // Held entries and the rotations that move their file: each thread's entries come out
    // whole and in the order they were written, none lost.
    void heldEntriesKeepTheirOrderAcrossRotations() {
        constexpr int threads = 4;
        constexpr int perThread = 150;
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 4096, 40, kNeverDue);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&writer, t] {
                for (int i = 0; i < perThread; ++i)
                    writer.append(u"d"_s, i % 50 == 49 ? u"ERROR"_s : u"MESSAGE"_s, u"t%1-%2"_s.arg(t).arg(i));
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        const QStringList lines = writer.text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threads * perThread);
        static const QRegularExpression format(uR"(^\S+ \S+ \| (?:MESSAGE|ERROR) \| d \| t(\d)-(\d+)$)"_s);
        QList<int> next(threads, 0);
        for (const QString &line : lines) {
            const auto match = format.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const int t = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), next[t]);
            ++next[t];
        }
        QVERIFY(QFileInfo::exists(gen(2)));
    }

    // A writer the crash path cannot reach (every slot taken) holds nothing: it writes each
    // entry at once.
    void writerWithoutCrashPathWritesAtOnce() {
        std::array<char, 64> markers{};
        int taken = 0;
        while (taken < int(markers.size()) && CrashFlush::add(&heldSlot, &markers[taken]))
            ++taken;
        QVERIFY(taken < int(markers.size()));
        {
            RedactedLogWriter writer(m_dir->path(), u"t"_s, 1024 * 1024, 2, kNeverDue);
            QVERIFY(writer.append(u"d"_s, u"MESSAGE"_s, u"at once"_s));
            QVERIFY(read(gen(0)).endsWith(" | MESSAGE | d | at once\n"));
        }
        for (int i = 0; i < taken; ++i)
            CrashFlush::remove(&markers[i]);
    }

    // A process that dies keeps its log: killed outright, every warning (and everything before
    // it) is in the file; crashed, its crash handler writes what was still held; ended by exit()
    // with its writer open, what was held is written on the way out.
    void entriesSurviveTheProcess_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("lastKept");
        QTest::newRow("killed after warnings") << QByteArray("kill") << kChildEntries - 11;
        QTest::newRow("crashed with entries held") << QByteArray("crash") << kChildEntries - 1;
        QTest::newRow("ended by exit with entries held") << QByteArray("exit") << kChildEntries - 1;
    }
    void entriesSurviveTheProcess() {
        QFETCH(QByteArray, mode);
        QFETCH(int, lastKept);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(kChildDir), m_dir->path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto stop = qScopeGuard([&child] { stopProcess(child); });
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        while (!child.canReadLine() && child.state() == QProcess::Running)
            child.waitForReadyRead(1000);
        QCOMPARE(child.readLine(), QByteArray("written\n"));
        if (mode == "kill")
            ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), mode == "exit" ? QProcess::NormalExit : QProcess::CrashExit);

        const QList<QByteArray> lines = read(gen(0)).split('\n');
        QVERIFY2(lines.size() >= lastKept + 2, qPrintable(u"%1 lines"_s.arg(lines.size())));
        for (int i = 0; i <= lastKept; ++i) {
            const QByteArray level = mode == "kill" && i % 10 == 9 ? "WARNING" : "MESSAGE";
            QVERIFY2(lines[i].endsWith(" | " + level + " | sip | entry " + QByteArray::number(i)), lines[i].constData());
        }
    }

    // Entries from several threads at once are neither lost nor interleaved, across rotations.
    void concurrentAppends() {
        constexpr int threads = 4;
        constexpr int perThread = 150;
        RedactedLogWriter writer(m_dir->path(), u"t"_s, 4096, 40);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&writer, t] {
                for (int i = 0; i < perThread; ++i)
                    writer.append(u"d"_s, u"MESSAGE"_s, u"t%1-%2"_s.arg(t).arg(i));
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        const QStringList lines = writer.text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threads * perThread);
        QSet<QString> seen;
        static const QRegularExpression format(uR"(^\S+ \S+ \| MESSAGE \| d \| (t\d-\d+)$)"_s);
        for (const QString &line : lines) {
            const auto match = format.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            seen.insert(match.captured(1));
        }
        QCOMPARE(seen.size(), threads * perThread);
        QVERIFY(QFileInfo::exists(gen(1)));
    }
};

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsSet(kChildMode))
        return runChild();
    QCoreApplication app(argc, argv);
    TestRedactedLogWriter test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_RedactedLogWriter.moc"
