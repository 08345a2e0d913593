// Extraction through the system's bzip2 (archives made by that same tool, never by ours): the
// destination appears only complete, a link at it is replaced and not followed, a bomb is cut at
// the cap, and without bzip2 the extractor says so.
#include "tool/file/FileExtractor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestFileExtractor : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // name.bz2 holding the content, compressed by bzip2 itself.
    QString archive(const QString &name, const QByteArray &content) {
        QFile plain(path(name));
        if (!plain.open(QIODevice::WriteOnly))
            return {};
        plain.write(content);
        plain.close();
        if (QProcess::execute(u"bzip2"_s, {u"-z"_s, u"-f"_s, path(name)}) != 0)
            return {};
        return path(name + u".bz2"_s);
    }
    // Runs one extraction to its end: true when it finished.
    bool run(FileExtractor &extractor) {
        QSignalSpy finished(&extractor, &FileExtractor::extractFinished);
        QSignalSpy failed(&extractor, &FileExtractor::extractFailed);
        extractor.extract();
        if (!QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 60000))
            return false;
        return finished.count() == 1 && failed.isEmpty() && !extractor.isExtracting();
    }
    QByteArray read(const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList leftovers(const QString &folder) {
        return QDir(folder).entryList({u".*.part"_s}, QDir::Files | QDir::Hidden);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // codec.bz2 into a folder with no extract name gives folder/codec; a leftover file of that
    // name is replaced; an extract name is used as given.
    void extracts() {
        const QString input = archive(u"codec"_s, "codec bytes");
        QVERIFY(!input.isEmpty());
        QDir(m_dir->path()).mkdir(u"out"_s);
        QFile leftover(path(u"out/codec"_s));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("stale");
        leftover.close();
        FileExtractor extractor;
        extractor.setFile(input);
        extractor.setExtractFolder(path(u"out"_s));
        QVERIFY(run(extractor));
        QCOMPARE(read(path(u"out/codec"_s)), QByteArray("codec bytes"));
        QVERIFY(QFile::exists(input)); // the input is left alone
        extractor.setExtractName(u"named.so"_s);
        QVERIFY(run(extractor));
        QCOMPARE(read(path(u"out/named.so"_s)), QByteArray("codec bytes"));
        QVERIFY(leftovers(path(u"out"_s)).isEmpty());
        QVERIFY(extractor.remove());
        QVERIFY(!QFile::exists(path(u"out/named.so"_s)));
    }

    // A link at the destination is replaced by the file; what it pointed at is untouched.
    void linkAtTarget() {
        const QString input = archive(u"codec"_s, "fresh");
        QFile victim(path(u"victim"_s));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
        victim.close();
        QDir(m_dir->path()).mkdir(u"out"_s);
        QVERIFY(QFile::link(path(u"victim"_s), path(u"out/codec"_s)));
        FileExtractor extractor;
        extractor.setFile(input);
        extractor.setExtractFolder(path(u"out"_s));
        QVERIFY(run(extractor));
        QVERIFY(!QFileInfo(path(u"out/codec"_s)).isSymLink());
        QCOMPARE(read(path(u"out/codec"_s)), QByteArray("fresh"));
        QCOMPARE(read(path(u"victim"_s)), QByteArray("keep me"));
    }

    // What fails leaves neither a destination nor a temporary.
    void failures_data() {
        QTest::addColumn<QByteArray>("content"); // empty: not an archive at all
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("cap");
        QTest::newRow("bomb above the cap") << QByteArray(4 * 1024 * 1024, '\0') << QString() << qint64(1024 * 1024);
        QTest::newRow("not bzip2 data") << QByteArray() << QString() << qint64(0);
        QTest::newRow("name climbing out") << QByteArray("x") << u"../codec"_s << qint64(0);
        QTest::newRow("name with a folder") << QByteArray("x") << u"sub/codec"_s << qint64(0);
    }
    void failures() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(qint64, cap);
        QString input;
        if (content.isEmpty()) {
            input = path(u"codec.bz2"_s);
            QFile bad(input);
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("this is not compressed");
        } else {
            input = archive(u"codec"_s, content);
        }
        QDir(m_dir->path()).mkdir(u"out"_s);
        FileExtractor extractor;
        extractor.setFile(input);
        extractor.setExtractFolder(path(u"out"_s));
        extractor.setExtractName(name);
        extractor.setMaxBytes(cap);
        QVERIFY(!run(extractor));
        QCOMPARE(QDir(path(u"out"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        QVERIFY(!QFile::exists(path(u"codec"_s)) || content.isEmpty() == false);
    }

    // Without bzip2 in PATH: the line that says so, and a failure.
    void withoutBzip2() {
        const QString input = archive(u"codec"_s, "bytes");
        const QByteArray saved = qgetenv("PATH");
        qputenv("PATH", m_dir->path().toLocal8Bit());
        FileExtractor extractor;
        extractor.setFile(input);
        extractor.setExtractFolder(m_dir->path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"bzip2 is unavailable, please install it"_s));
        const bool ok = run(extractor);
        qputenv("PATH", saved);
        QVERIFY(!ok);
        QVERIFY(!QFile::exists(path(u"codec"_s)));
    }

    // A missing input fails at once.
    void missingInput() {
        FileExtractor extractor;
        extractor.setFile(path(u"absent.bz2"_s));
        extractor.setExtractFolder(m_dir->path());
        QVERIFY(!run(extractor));
    }
};

QTEST_MAIN(TestFileExtractor)
#include "tst_FileExtractor.moc"
