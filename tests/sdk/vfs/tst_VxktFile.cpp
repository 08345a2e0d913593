// The toolbox's file layer: plain pass-through, the encrypted format (checked with Qt's own
// HMAC, not the layer's), chunked authenticated content and the open callback's decisions.
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include "tests/support/TestSupport.h"
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray kOtherKey(32, '\x5a');
constexpr int kChunk = 65536;

// RFC 5869 over Qt's HMAC: an implementation of its own to check the layer's header tag.
QByteArray qtHkdf(const QByteArray &salt, const QByteArray &ikm, const QByteArray &info, int length) {
    const QByteArray prk = QMessageAuthenticationCode::hash(ikm, salt, QCryptographicHash::Sha256);
    QByteArray out, t;
    for (char i = 1; out.size() < length; ++i) {
        t = QMessageAuthenticationCode::hash(t + info + QByteArray(1, i), prk, QCryptographicHash::Sha256);
        out += t;
    }
    return out.left(length);
}

// Plaintext that cannot appear in ciphertext by chance.
QByteArray pattern(int size) {
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes += "known-plaintext-marker/";
    return bytes.left(size);
}

// A callback that encrypts every non-plain file with one key.
void useKey(const QByteArray &key) {
    vexkit::VfsEncryption::openCallbackSet([key](vexkit::VfsEncryption &file) {
        if (file.encryptionSuiteGet() == vexkit::SuitePlain)
            return;
        file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
        file.secretMaterialSet(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()));
    });
}

bool writeFile(vxkt_vfs *vfs, const QString &path, const QByteArray &content) {
    vxkt_file *file = vxkt_file_open(vfs, path.toUtf8().constData(), "w");
    if (!file)
        return false;
    const bool written = content.isEmpty() || vxkt_file_write(file, content.constData(), size_t(content.size()), 0) == content.size();
    return vxkt_file_close(file) == 0 && written;
}

std::optional<QByteArray> readFile(vxkt_vfs *vfs, const QString &path) {
    vxkt_file *file = vxkt_file_open(vfs, path.toUtf8().constData(), "r");
    if (!file)
        return std::nullopt;
    QByteArray content(qsizetype(vxkt_file_size(file)), '\0');
    const int64_t n = content.isEmpty() ? 0 : vxkt_file_read(file, content.data(), size_t(content.size()), 0);
    vxkt_file_close(file);
    if (n != content.size())
        return std::nullopt;
    return content;
}


} // namespace

class TestVxktFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void headerLayout();
    void readsAcrossChunks();
    void tamperedFileIsRefused_data();
    void tamperedFileIsRefused();
    void wrongKeyIsRefused();
    void callbackRefusalIsTheOpenError();
    void plainFileSystemPassesThrough();
    void plainDecisionKeepsFilePlain();
    void writeModeTouchesNothingBeforeSync();
    void readOnlyFileRefusesWrites();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestVxktFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    useKey(kKey);
}

void TestVxktFile::cleanup() {
    vexkit::VfsEncryption::openCallbackSet({});
    vxkt_vfs_set_default(nullptr);
}

// Sizes around the chunk boundaries catch off-by-one errors in chunk counts and offsets.
void TestVxktFile::roundTrip_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("chunk minus one") << kChunk - 1;
    QTest::newRow("one chunk") << kChunk;
    QTest::newRow("chunk plus one") << kChunk + 1;
    QTest::newRow("three chunks and a bit") << 3 * kChunk + 77;
}

void TestVxktFile::roundTrip() {
    QFETCH(int, size);
    const QByteArray content = pattern(size);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"data.bin"_s), content));
    const QByteArray onDisk = readFileBytes(path(u"data.bin"_s));
    QVERIFY(onDisk.startsWith("vxEncryptedFs"));
    if (size >= 23)
        QVERIFY(!onDisk.contains(content.left(23)));

    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path(u"data.bin"_s).toUtf8().constData(), "r");
    QVERIFY(file);
    QVERIFY(vxkt_file_is_encrypted(file));
    QCOMPARE(vxkt_file_size(file), int64_t(size));
    vxkt_file_close(file);
    QCOMPARE(readFile(vexkit::vxEncryptedVfs, path(u"data.bin"_s)).value_or("<refused>"_ba), content);
}

// The bytes the open policy relies on, and the tag recomputed independently.
void TestVxktFile::headerLayout() {
    const QByteArray content = pattern(70000);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"h.bin"_s), content));
    const QByteArray onDisk = readFileBytes(path(u"h.bin"_s));
    QVERIFY(onDisk.size() >= 77);
    QCOMPARE(onDisk.left(13), "vxEncryptedFs"_ba);
    QCOMPARE(int(onDisk[13]), 1);
    QCOMPARE(int(onDisk[14]), 0);
    QCOMPARE(int(onDisk[19]), 0);
    QCOMPARE(int(onDisk[20]), 0);
    QCOMPARE(onDisk.mid(21, 8).toHex(), "0000000000011170"_ba); // 70000, big-endian
    const QByteArray headerKey = qtHkdf(onDisk.mid(61, 16), kKey, "vxEncFs-header-1"_ba, 32);
    QCOMPARE(onDisk.mid(29, 32), QMessageAuthenticationCode::hash(onDisk.left(29), headerKey, QCryptographicHash::Sha256));
    // Two chunks, each with a 16-byte tag.
    QCOMPARE(onDisk.size(), 77 + 70000 + 2 * 16);

    // Every write draws a fresh salt, so rewriting the same content never repeats ciphertext.
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"h.bin"_s), content));
    QVERIFY(readFileBytes(path(u"h.bin"_s)).mid(61, 16) != onDisk.mid(61, 16));
}

void TestVxktFile::readsAcrossChunks() {
    const QByteArray content = pattern(2 * kChunk + 10);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"c.bin"_s), content));
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path(u"c.bin"_s).toUtf8().constData(), "r");
    QVERIFY(file);
    QByteArray piece(300, '\0');
    QCOMPARE(vxkt_file_read(file, piece.data(), 300, kChunk - 150), int64_t(300));
    QCOMPARE(piece, content.mid(kChunk - 150, 300));
    // Short read at the end, nothing past it.
    QCOMPARE(vxkt_file_read(file, piece.data(), 300, 2 * kChunk), int64_t(10));
    QCOMPARE(piece.left(10), content.right(10));
    QCOMPARE(vxkt_file_read(file, piece.data(), 300, 2 * kChunk + 10), int64_t(0));
    vxkt_file_close(file);
}

void TestVxktFile::tamperedFileIsRefused_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("chunk byte") << u"chunk"_s;
    QTest::newRow("last chunk cut off") << u"truncate"_s;
    QTest::newRow("chunks swapped") << u"swap"_s;
    QTest::newRow("size field") << u"size"_s;
    QTest::newRow("salt") << u"salt"_s;
}

// Whatever is changed, the content never reads back as if it were intact.
void TestVxktFile::tamperedFileIsRefused() {
    QFETCH(QString, what);
    const QByteArray content = pattern(2 * kChunk);
    const QString file = path(u"t.bin"_s);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, file, content));
    QByteArray bytes = readFileBytes(file);
    const int sealed = kChunk + 16;
    if (what == u"chunk"_s)
        bytes[77 + sealed + 5] = char(bytes[77 + sealed + 5] ^ 0x01);
    else if (what == u"truncate"_s)
        bytes.chop(sealed);
    else if (what == u"swap"_s)
        bytes = bytes.left(77) + bytes.mid(77 + sealed, sealed) + bytes.mid(77, sealed);
    else if (what == u"size"_s)
        bytes[28] = char(bytes[28] ^ 0x01);
    else
        bytes[70] = char(bytes[70] ^ 0x01);
    QVERIFY(writeFileBytes(file, bytes));
    QVERIFY(!readFile(vexkit::vxEncryptedVfs, file).has_value());
}

void TestVxktFile::wrongKeyIsRefused() {
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"k.bin"_s), "secret"_ba));
    useKey(kOtherKey);
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"k.bin"_s).toUtf8().constData(), "r"));
    QCOMPARE(QString::fromStdString(vxkt_file_last_error()), u"Encrypted header authentication failed"_s);
    // Without any callback there is no key either.
    vexkit::VfsEncryption::openCallbackSet({});
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"k.bin"_s).toUtf8().constData(), "r"));
}

void TestVxktFile::callbackRefusalIsTheOpenError() {
    vexkit::VfsEncryption::openCallbackSet(
        [](vexkit::VfsEncryption &) { throw vexkit::EvfsException("refused by the test"); });
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"r.bin"_s).toUtf8().constData(), "w"));
    QCOMPARE(QString::fromStdString(vxkt_file_last_error()), u"refused by the test"_s);
    QVERIFY(!QFile::exists(path(u"r.bin"_s))); // the refused open made no file
    // An existing file is neither removed nor changed by a refused open.
    vexkit::VfsEncryption::openCallbackSet({});
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"r.bin"_s), "kept"_ba));
    vexkit::VfsEncryption::openCallbackSet(
        [](vexkit::VfsEncryption &) { throw vexkit::EvfsException("refused by the test"); });
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"r.bin"_s).toUtf8().constData(), "w"));
    QCOMPARE(readFileBytes(path(u"r.bin"_s)), "kept"_ba);
}

void TestVxktFile::plainFileSystemPassesThrough() {
    QVERIFY(writeFile(vexkit::vxPlainVfs, path(u"p.txt"_s), "plain text"_ba));
    QCOMPARE(readFileBytes(path(u"p.txt"_s)), "plain text"_ba);
    // The default file system is the plain one until it is changed.
    QVERIFY(writeFile(nullptr, path(u"d.txt"_s), "default"_ba));
    QCOMPARE(readFileBytes(path(u"d.txt"_s)), "default"_ba);
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    QVERIFY(writeFile(nullptr, path(u"d.txt"_s), "default"_ba));
    QVERIFY(readFileBytes(path(u"d.txt"_s)).startsWith("vxEncryptedFs"));
    QCOMPARE(readFile(nullptr, path(u"d.txt"_s)).value_or(""), "default"_ba);
}

void TestVxktFile::plainDecisionKeepsFilePlain() {
    vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
        file.encryptionSuiteSet(vexkit::SuitePlain);
    });
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"a.wav"_s), "RIFF"_ba));
    QCOMPARE(readFileBytes(path(u"a.wav"_s)), "RIFF"_ba);
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path(u"a.wav"_s).toUtf8().constData(), "r");
    QVERIFY(file);
    QVERIFY(!vxkt_file_is_encrypted(file));
    vxkt_file_close(file);
}

// A crash before sync must leave the old content, not a half-written file.
void TestVxktFile::writeModeTouchesNothingBeforeSync() {
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"w.bin"_s), "old"_ba));
    const QByteArray before = readFileBytes(path(u"w.bin"_s));
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path(u"w.bin"_s).toUtf8().constData(), "w");
    QVERIFY(file);
    QCOMPARE(vxkt_file_write(file, "new content", 11, 0), int64_t(11));
    QCOMPARE(readFileBytes(path(u"w.bin"_s)), before);
    QCOMPARE(vxkt_file_sync(file), 0);
    QCOMPARE(vxkt_file_close(file), 0);
    QCOMPARE(readFile(vexkit::vxEncryptedVfs, path(u"w.bin"_s)).value_or(""), "new content"_ba);
    QCOMPARE(QFile::permissions(path(u"w.bin"_s)), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
}

void TestVxktFile::readOnlyFileRefusesWrites() {
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"ro.bin"_s), "x"_ba));
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path(u"ro.bin"_s).toUtf8().constData(), "r");
    QVERIFY(file);
    QCOMPARE(vxkt_file_write(file, "y", 1, 0), int64_t(-1));
    QCOMPARE(vxkt_file_close(file), 0);
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"missing"_s).toUtf8().constData(), "r"));
}

QTEST_GUILESS_MAIN(TestVxktFile)
#include "tst_VxktFile.moc"
