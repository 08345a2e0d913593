#include "model/logger/RedactedLogWriter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;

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

QTEST_GUILESS_MAIN(TestRedactedLogWriter)
#include "tst_RedactedLogWriter.moc"
