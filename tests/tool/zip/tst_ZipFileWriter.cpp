/*
 * Checks ZipFileWriter by unpacking what it writes with a small independent reader instead of
 * trusting the writer's own view. The reader starts from the end record, follows its offset to the
 * central directory and from there to each local header, then hands back names, bytes and flags
 * for comparison. The refusal and failure tests look at the return value and at what remains in
 * the folder. Tests that touch the disk make their own temporary folder, so they share no state
 * and can run in any order.
 */
#include "tool/zip/ZipFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

quint16 le16(const QByteArray &b, qint64 at) {
    // The quint8 casts stop a byte of 0x80 or above from being sign-extended over the other half.
    // Bytes 50 4b give 0x4b50.
    return quint16(quint8(b.at(at))) | quint16(quint8(b.at(at + 1))) << 8;
}
quint32 le32(const QByteArray &b, qint64 at) {
    // The low half comes first: 50 4b 05 06 gives 0x4b50 | 0x0605 << 16, which is 0x06054b50.
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

struct Parsed {
    QString name;
    QByteArray data;
    quint16 flags = 0;
};

// Reads an archive the way an unpacker does: end record, central directory, then each
// local header it points to. Any inconsistency fails the test.
QList<Parsed> parse(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // qFail records the failure but does not leave the function, so each check returns an
        // empty list itself.
        QTest::qFail("archive cannot be opened", __FILE__, __LINE__);
        return {};
    }
    const QByteArray zip = file.readAll();
    const qint64 end = zip.size() - 22; // no archive comment is written
    if (end < 0 || le32(zip, end) != 0x06054b50) {
        QTest::qFail("no end record", __FILE__, __LINE__);
        return {};
    }
    const int count = le16(zip, end + 10);
    const quint32 centralSize = le32(zip, end + 12);
    qint64 at = le32(zip, end + 16);
    // The directory must end exactly where the end record begins. The sum is done in 64 bits so
    // that large values cannot wrap into a match.
    if (at + qint64(centralSize) != end) {
        QTest::qFail("central directory misplaced", __FILE__, __LINE__);
        return {};
    }
    QList<Parsed> out;
    for (int i = 0; i < count; ++i) {
        if (le32(zip, at) != 0x02014b50) {
            QTest::qFail("bad central header", __FILE__, __LINE__);
            return {};
        }
        Parsed p;
        p.flags = le16(zip, at + 8);
        const quint16 method = le16(zip, at + 10);
        const quint32 crc = le32(zip, at + 16);
        const quint32 size = le32(zip, at + 20);
        const quint16 nameLen = le16(zip, at + 28);
        const quint16 extraLen = le16(zip, at + 30);
        const quint16 commentLen = le16(zip, at + 32);
        const quint32 local = le32(zip, at + 42);
        p.name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // Only stored entries (method 0) are accepted, which is why the size read above can be
        // used directly as the length of the data.
        if (method != 0 || le32(zip, local) != 0x04034b50 || le32(zip, local + 14) != crc
            || le16(zip, local + 26) != nameLen || zip.mid(local + 30, nameLen) != p.name.toUtf8()) {
            QTest::qFail("local header disagrees with the central directory", __FILE__, __LINE__);
            return {};
        }
        // The local header has its own extra field length, which may differ from the central one,
        // so it is read here again.
        p.data = zip.mid(local + 30 + nameLen + le16(zip, local + 28), size);
        if (ZipFileWriter::crc32(p.data) != crc) {
            QTest::qFail("CRC mismatch", __FILE__, __LINE__);
            return {};
        }
        out.append(p);
        // A central header is 46 fixed bytes plus three variable fields: "a.log" with no extra
        // field or comment advances by 51.
        at += 46 + nameLen + extraLen + commentLen;
    }
    return out;
}

} // namespace

class TestZipFileWriter : public QObject {
    Q_OBJECT

private slots:
    void crcOfKnownText();
    void writesEntriesThatReadBack();
    void refusesWithoutWriting_data();
    void refusesWithoutWriting();
    void writeFailureLeavesNothing();
};

void TestZipFileWriter::crcOfKnownText() {
    // The standard check value of CRC-32.
    QCOMPARE(ZipFileWriter::crc32("123456789"), 0xCBF43926u);
    QCOMPARE(ZipFileWriter::crc32(QByteArray()), 0u);
}

void TestZipFileWriter::writesEntriesThatReadBack() {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"logs.zip"_qs);
    QByteArray binary;
    // 70000 bytes need more than a 16-bit size, and the step of 7 runs through all 256 byte
    // values, zero included.
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i * 7));
    // The last name has 9 characters but 10 bytes in UTF-8, so a length counted in characters
    // would be caught.
    const QList<ZipFileWriter::Entry> entries{
        {u"a.log"_qs, "first line\n"}, {u"empty.log"_qs, QByteArray()}, {u"dir/é.bin"_qs, binary}};
    QVERIFY(ZipFileWriter::writeArchive(target, entries));

    const QList<Parsed> parsed = parse(target);
    // Must come before the loop: a failed parse returns an empty list, which the indexing below
    // would overrun.
    QCOMPARE(parsed.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(parsed[i].name, entries[i].name);
        QCOMPARE(parsed[i].data, entries[i].data);
        QVERIFY(parsed[i].flags & (1 << 11)); // names flagged as UTF-8
    }
    // Nothing but the archive is left in the folder (no temporary file).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"logs.zip"_qs});
    // The archive holds what the private logs hold: readable by its owner only.
    QCOMPARE(QFile::permissions(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                             QFileDevice::WriteUser);
}

void TestZipFileWriter::refusesWithoutWriting_data() {
    QTest::addColumn<QList<ZipFileWriter::Entry>>("entries");
    QTest::addColumn<bool>("targetExists");
    const ZipFileWriter::Entry good{u"a.log"_qs, "x"};
    QTest::newRow("no entries") << QList<ZipFileWriter::Entry>{} << false;
    QTest::newRow("target exists") << QList<ZipFileWriter::Entry>{good} << true;
    // The valid entry comes first, so a refusal caused by the second must still leave no file
    // behind.
    QTest::newRow("empty name") << QList<ZipFileWriter::Entry>{good, {QString(), "y"}} << false;
    QTest::newRow("backslash") << QList<ZipFileWriter::Entry>{good, {u"..\\evil"_qs, "y"}} << false;
}

void TestZipFileWriter::refusesWithoutWriting() {
    QFETCH(QList<ZipFileWriter::Entry>, entries);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    const QString target = dir.filePath(u"out.zip"_qs);
    if (targetExists) {
        // The inner scope closes the file, so its text is on disk before the writer meets it.
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QVERIFY(!ZipFileWriter::writeArchive(target, entries));
    if (targetExists) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me")); // never overwritten
        // The one file is the existing target, so no temporary file was left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    } else {
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

void TestZipFileWriter::writeFailureLeavesNothing() {
    // Tests run as root, whom file modes do not stop: the folder of the target is a regular
    // file, so nothing can be created there.
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(u"file"_qs);
    {
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(!ZipFileWriter::writeArchive(notAFolder + u"/out.zip"_qs, {{u"a.log"_qs, "x"}}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"file"_qs});
}

QTEST_GUILESS_MAIN(TestZipFileWriter)
#include "tst_ZipFileWriter.moc"
