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
// As long as kKey, so a refusal under it comes from the key's value and not from its length.
const QByteArray kOtherKey(32, '\x5a');
// Plaintext bytes in one chunk. The literal offsets in the scripts below, such as 65530 and
// 131072, are chosen for this size and have to move with it.
constexpr int kChunk = 65536;

// RFC 5869 over Qt's HMAC: an implementation of its own to check the layer's header tag.
QByteArray qtHkdf(const QByteArray &salt, const QByteArray &ikm, const QByteArray &info, int length) {
    // Qt's hash() takes the message first and the key second. In the extract step the salt is the
    // HMAC key and the input secret is the message.
    const QByteArray prk = QMessageAuthenticationCode::hash(ikm, salt, QCryptographicHash::Sha256);
    QByteArray out, t;
    for (char i = 1; out.size() < length; ++i) {
        // Each round hashes the previous block, the label and a one-byte counter that starts at 1.
        // QByteArray(1, i) is one byte of value i, not i bytes. A 32-byte request needs a single
        // round, with t still empty.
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
    // The marker is 23 bytes long, so the loop can overshoot by up to 22 bytes. pattern(70000)
    // appends 3044 markers, 70012 bytes, and cuts off the last 12.
    return bytes.left(size);
}

// A callback that encrypts every non-plain file with one key.
void useKey(const QByteArray &key) {
    // The key is captured by value because the callback runs on later opens, after the caller's
    // argument may be gone.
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
    // Empty content skips the write call and counts as written, so closing the handle alone has to
    // produce the file.
    const bool written = content.isEmpty() || vxkt_file_write(file, content.constData(), size_t(content.size()), 0) == content.size();
    // The close stands first in the condition so that it also runs after a failed write. The other
    // way round, && would skip it and leak the handle.
    return vxkt_file_close(file) == 0 && written;
}

// Gives nullopt when the open is refused or the read comes back short or failed. An intact empty
// file gives an empty array instead, so callers can tell the two apart.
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


// Runs a script of "w OFFSET LENGTH", "t SIZE" and "s" (sync) steps on an "r+" handle and on a
// byte array, and compares what the handle reads with the array after every step.
bool runScript(vxkt_file *file, QByteArray &model, const QStringList &script) {
    int step = 0;
    for (const QString &line : script) {
        const QStringList parts = line.split(u' ');
        ++step;
        if (parts[0] == u"w"_s) {
            const qint64 offset = parts[1].toLongLong();
            // The fill letter changes with the step, 'b' for the first and 'c' for the second, so
            // bytes left over from an earlier write show up as a difference.
            const QByteArray bytes = QByteArray(parts[2].toInt(), char('a' + step % 26));
            if (vxkt_file_write(file, bytes.constData(), size_t(bytes.size()), offset) != bytes.size())
                return false;
            // A write beyond the end grows the file and the gap reads as zeros: with 20 bytes in
            // the model, "w 200000 5" makes it 200005 bytes long.
            if (model.size() < offset + bytes.size())
                model.resize(offset + bytes.size(), '\0');
            model.replace(offset, bytes.size(), bytes);
        } else if (parts[0] == u"t"_s) {
            const qint64 size = parts[1].toLongLong();
            if (vxkt_file_truncate(file, size) != 0)
                return false;
            // Shrinking drops the tail for good, so growing again has to show zeros and not the
            // old bytes.
            model.resize(size, '\0');
        } else if (vxkt_file_sync(file) != 0) {
            return false;
        }
        // The buffer is 10 bytes larger than the model, so a handle that returns data past the end
        // is caught by the count. The 'X' fill keeps bytes that were never read from passing as
        // the expected zeros.
        QByteArray seen(model.size() + 10, 'X');
        if (vxkt_file_size(file) != model.size() ||
            vxkt_file_read(file, seen.data(), size_t(seen.size()), 0) != model.size() || seen.left(model.size()) != model) {
            qWarning() << "differs after step" << step << line;
            return false;
        }
    }
    return true;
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
    void randomAccessMatchesModel_data();
    void randomAccessMatchesModel();
    void randomAccessSyncReplacesWholeFile();
    void randomAccessNewFileIsSealedEmpty();
    void randomAccessPlainFileChangesInPlace();
    void randomAccessTamperedChunkIsRefused();

private:
    // Replaced by init() before each test function and data row, so rows can reuse a fixed name
    // such as "t.bin" without meeting an earlier row's file.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestVxktFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The starting policy for every test. A test that needs another one sets its own callback over
    // it.
    useKey(kKey);
}

// The callback and the default file system are not held by this object, so without this reset one
// test's choice would carry over into the next.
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
    // 3 * 65536 + 77 = 196685 bytes, which takes three full chunks and a fourth of 77 bytes.
    QTest::newRow("three chunks and a bit") << 3 * kChunk + 77;
}

void TestVxktFile::roundTrip() {
    QFETCH(int, size);
    const QByteArray content = pattern(size);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"data.bin"_s), content));
    const QByteArray onDisk = readFileBytes(path(u"data.bin"_s));
    QVERIFY(onDisk.startsWith("vxEncryptedFs"));
    // 23 is the length of one whole marker. Shorter content is left out because a single byte can
    // turn up in ciphertext by chance, and contains() is true for an empty array.
    if (size >= 23)
        QVERIFY(!onDisk.contains(content.left(23)));

    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path(u"data.bin"_s).toUtf8().constData(), "r");
    QVERIFY(file);
    QVERIFY(vxkt_file_is_encrypted(file));
    QCOMPARE(vxkt_file_size(file), int64_t(size));
    vxkt_file_close(file);
    // The stand-by text makes a refused read fail the comparison, even in the empty row, where an
    // empty fallback would look like success.
    QCOMPARE(readFile(vexkit::vxEncryptedVfs, path(u"data.bin"_s)).value_or("<refused>"_ba), content);
}

// The bytes the open policy relies on, and the tag recomputed independently.
void TestVxktFile::headerLayout() {
    const QByteArray content = pattern(70000);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"h.bin"_s), content));
    const QByteArray onDisk = readFileBytes(path(u"h.bin"_s));
    // Guards the indexing below. The 77 header bytes are 29 bytes of fields, a 32-byte tag at
    // offset 29 and a 16-byte salt at offset 61.
    QVERIFY(onDisk.size() >= 77);
    QCOMPARE(onDisk.left(13), "vxEncryptedFs"_ba);
    QCOMPARE(int(onDisk[13]), 1);
    QCOMPARE(int(onDisk[14]), 0);
    QCOMPARE(int(onDisk[19]), 0);
    QCOMPARE(int(onDisk[20]), 0);
    QCOMPARE(onDisk.mid(21, 8).toHex(), "0000000000011170"_ba); // 70000, big-endian
    // The header key is derived from the secret and the file's own salt, with a label of its own.
    const QByteArray headerKey = qtHkdf(onDisk.mid(61, 16), kKey, "vxEncFs-header-1"_ba, 32);
    // The tag covers the first 29 bytes only. The salt lies outside it, but a changed salt gives
    // another header key, so the tag no longer matches.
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
    // The read starts at 65386 and takes 150 bytes from the first chunk and 150 from the second.
    QCOMPARE(vxkt_file_read(file, piece.data(), 300, kChunk - 150), int64_t(300));
    QCOMPARE(piece, content.mid(kChunk - 150, 300));
    // Short read at the end, nothing past it.
    QCOMPARE(vxkt_file_read(file, piece.data(), 300, 2 * kChunk), int64_t(10));
    // Only 10 bytes are compared because this read returned no more than that, and the rest of the
    // buffer is not its result.
    QCOMPARE(piece.left(10), content.right(10));
    // Reading exactly at the end gives 0, which is distinct from the -1 of a failed read.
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
    // Exactly two full chunks, so both have the same sealed size and can be swapped without moving
    // anything else.
    const QByteArray content = pattern(2 * kChunk);
    const QString file = path(u"t.bin"_s);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, file, content));
    QByteArray bytes = readFileBytes(file);
    // A full chunk on disk is its ciphertext and a 16-byte tag, 65552 bytes.
    const int sealed = kChunk + 16;
    // Offset 77 + 65552 + 5 lies in the second chunk. Cutting off the last chunk leaves a
    // well-formed first one. Byte 28 is the lowest byte of the size field, so the flip turns
    // 131072 into 131073, and byte 70 lies within the salt at 61 to 76.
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
    // Some changes can show at the open and others only at the read. readFile() gives nullopt for
    // both, so the test does not fix where the refusal happens.
    QVERIFY(!readFile(vexkit::vxEncryptedVfs, file).has_value());
}

void TestVxktFile::wrongKeyIsRefused() {
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"k.bin"_s), "secret"_ba));
    // The file was sealed under kKey. Replacing the callback affects the next open, which then
    // derives a header key that does not fit the stored tag.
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
    // An exception thrown by the callback does not reach the caller: the open returns null and the
    // exception's text becomes the last error.
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"r.bin"_s).toUtf8().constData(), "w"));
    QCOMPARE(QString::fromStdString(vxkt_file_last_error()), u"refused by the test"_s);
    QVERIFY(!QFile::exists(path(u"r.bin"_s))); // the refused open made no file
    // An existing file is neither removed nor changed by a refused open.
    vexkit::VfsEncryption::openCallbackSet({});
    // With no callback set, a new file goes out as plaintext even through vxEncryptedVfs, which is
    // why the raw bytes can be compared with "kept" below.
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
    // The file is plain on disk at this point. Writing it anew through the changed default turns
    // it into an encrypted one, so the old format does not stick in "w" mode.
    QVERIFY(writeFile(nullptr, path(u"d.txt"_s), "default"_ba));
    QVERIFY(readFileBytes(path(u"d.txt"_s)).startsWith("vxEncryptedFs"));
    QCOMPARE(readFile(nullptr, path(u"d.txt"_s)).value_or(""), "default"_ba);
}

void TestVxktFile::plainDecisionKeepsFilePlain() {
    vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
        file.encryptionSuiteSet(vexkit::SuitePlain);
    });
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"a.wav"_s), "RIFF"_ba));
    // A plain decision leaves no header or tag behind: the four bytes written are the whole file.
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
    // The write has succeeded but is so far visible only through the handle. The file changes at
    // the sync below.
    QCOMPARE(readFileBytes(path(u"w.bin"_s)), before);
    QCOMPARE(vxkt_file_sync(file), 0);
    QCOMPARE(vxkt_file_close(file), 0);
    QCOMPARE(readFile(vexkit::vxEncryptedVfs, path(u"w.bin"_s)).value_or(""), "new content"_ba);
    // Qt reports the owner's rights also as those of the current user, so both pairs are expected.
    // The exact comparison rules out any right for group or others.
    QCOMPARE(QFile::permissions(path(u"w.bin"_s)), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
}

void TestVxktFile::readOnlyFileRefusesWrites() {
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, path(u"ro.bin"_s), "x"_ba));
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path(u"ro.bin"_s).toUtf8().constData(), "r");
    QVERIFY(file);
    // A refused write returns -1 and leaves the handle usable, so the close after it still
    // succeeds.
    QCOMPARE(vxkt_file_write(file, "y", 1, 0), int64_t(-1));
    QCOMPARE(vxkt_file_close(file), 0);
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"missing"_s).toUtf8().constData(), "r"));
}

// Offsets around chunk boundaries, truncations that must leave zeros behind when the file
// grows again, and syncs in between (after which the content comes from the new version).
void TestVxktFile::randomAccessMatchesModel_data() {
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QStringList>("script");
    // The second write crosses from chunk 0 into chunk 1. The third lands in chunk 3, so chunk 2
    // is never written and has to read as zeros.
    QTest::newRow("new file grows across chunks")
        << QByteArray() << QStringList{u"w 0 10"_s, u"w 65530 20"_s, u"w 200000 5"_s, u"s"_s, u"w 65536 1"_s, u"s"_s};
    // Offset 65535 with length 2 touches the last byte of one chunk and the first of the next. The
    // final write has no sync after it, so the close has to save it.
    QTest::newRow("overwrite inside an existing file")
        << pattern(3 * kChunk + 5) << QStringList{u"w 65535 2"_s, u"w 131072 100"_s, u"s"_s, u"w 0 1"_s};
    // 131081 bytes are cut to 70000 and grown to 140000, so everything from 70000 on has to be
    // zero, including what the old file still holds on disk.
    QTest::newRow("truncate then extend reads zeros")
        << pattern(2 * kChunk + 9) << QStringList{u"t 70000"_s, u"t 140000"_s, u"s"_s, u"t 10"_s, u"w 100000 3"_s, u"s"_s};
    // The write covers 65600 to 65609 and the cut at 65605 keeps half of it. After the write at
    // 65700, bytes 65605 to 65699 have to be zeros, neither the cut letters nor the original
    // pattern.
    QTest::newRow("changed chunk cut and regrown")
        << pattern(kChunk + 100) << QStringList{u"w 65600 10"_s, u"t 65605"_s, u"w 65700 1"_s, u"s"_s};
    QTest::newRow("truncate to nothing")
        << pattern(kChunk * 2) << QStringList{u"t 0"_s, u"s"_s, u"w 5 5"_s, u"s"_s};
}

void TestVxktFile::randomAccessMatchesModel() {
    QFETCH(QByteArray, initial);
    QFETCH(QStringList, script);
    const QString file = path(u"ra.bin"_s);
    if (!initial.isEmpty())
        QVERIFY(writeFile(vexkit::vxEncryptedVfs, file, initial));
    // A row with empty initial content has written no file, so here "r+" also has to create one.
    vxkt_file *handle = vxkt_file_open(vexkit::vxEncryptedVfs, file.toUtf8().constData(), "r+");
    QVERIFY(handle);
    QVERIFY(vxkt_file_is_encrypted(handle));
    QByteArray model = initial;
    // The result is checked only after the close, because a failing QVERIFY returns at once and
    // would leave the handle open.
    const bool same = runScript(handle, model, script);
    QCOMPARE(vxkt_file_close(handle), 0);
    QVERIFY(same);
    // What the last close left is the whole content, readable by the whole-file path.
    QCOMPARE(readFile(vexkit::vxEncryptedVfs, file).value_or("<refused>"_ba), model);
    // No file of this name may remain beside the real one once the handle is closed.
    QVERIFY(!QFile::exists(file + u".vxkt-sync"_s));
}

// Until a sync the file on disk is the old version byte for byte; each sync writes a whole
// new version under a fresh salt, which other handles then read.
void TestVxktFile::randomAccessSyncReplacesWholeFile() {
    const QString file = path(u"s.bin"_s);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, file, pattern(kChunk + 10)));
    const QByteArray before = readFileBytes(file);
    vxkt_file *handle = vxkt_file_open(vexkit::vxEncryptedVfs, file.toUtf8().constData(), "r+");
    QVERIFY(handle);
    QCOMPARE(vxkt_file_write(handle, "changed", 7, 3), int64_t(7));
    // The file had 65546 bytes, so this cut removes the second chunk entirely and leaves one full
    // chunk.
    QCOMPARE(vxkt_file_truncate(handle, kChunk), 0);
    QCOMPARE(readFileBytes(file), before);
    QCOMPARE(vxkt_file_sync(handle), 0);
    const QByteArray after = readFileBytes(file);
    QVERIFY(after.mid(61, 16) != before.mid(61, 16));
    QCOMPARE(after.size(), 77 + kChunk + 16);
    QByteArray expected = pattern(kChunk);
    expected.replace(3, 7, "changed");
    QCOMPARE(readFile(vexkit::vxEncryptedVfs, file).value_or("<refused>"_ba), expected);
    // A sync with nothing changed writes nothing.
    QCOMPARE(vxkt_file_sync(handle), 0);
    // Identical bytes also mean an identical salt, so the file was not sealed again. The same
    // check after the close shows that closing an unchanged handle rewrites nothing.
    QCOMPARE(readFileBytes(file), after);
    QCOMPARE(vxkt_file_close(handle), 0);
    QCOMPARE(readFileBytes(file), after);
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// An empty file on disk would pass for plaintext; a refused open makes no file at all.
void TestVxktFile::randomAccessNewFileIsSealedEmpty() {
    const QString file = path(u"new.db"_s);
    vxkt_file *handle = vxkt_file_open(vexkit::vxEncryptedVfs, file.toUtf8().constData(), "r+");
    QVERIFY(handle);
    QCOMPARE(vxkt_file_size(handle), int64_t(0));
    // The bare 77-byte header is on disk right after the open, before any write, sync or close.
    QCOMPARE(readFileBytes(file).size(), 77);
    QVERIFY(readFileBytes(file).startsWith("vxEncryptedFs"));
    QCOMPARE(vxkt_file_close(handle), 0);
    QCOMPARE(readFile(vexkit::vxEncryptedVfs, file).value_or("<refused>"_ba), QByteArray());

    vexkit::VfsEncryption::openCallbackSet(
        [](vexkit::VfsEncryption &) { throw vexkit::EvfsException("refused by the test"); });
    QVERIFY(!vxkt_file_open(vexkit::vxEncryptedVfs, path(u"other.db"_s).toUtf8().constData(), "r+"));
    QCOMPARE(QString::fromStdString(vxkt_file_last_error()), u"refused by the test"_s);
    QVERIFY(!QFile::exists(path(u"other.db"_s)));
}

void TestVxktFile::randomAccessPlainFileChangesInPlace() {
    vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
        file.encryptionSuiteSet(vexkit::SuitePlain);
    });
    const QString file = path(u"plain.wav"_s);
    vxkt_file *handle = vxkt_file_open(vexkit::vxEncryptedVfs, file.toUtf8().constData(), "r+");
    QVERIFY(handle);
    QVERIFY(!vxkt_file_is_encrypted(handle));
    QCOMPARE(vxkt_file_write(handle, "RIFFdata", 8, 0), int64_t(8));
    // A plain handle has no pending version: the bytes are in the file right after the write,
    // without a sync.
    QCOMPARE(readFileBytes(file), "RIFFdata"_ba);
    QCOMPARE(vxkt_file_truncate(handle, 4), 0);
    QCOMPARE(vxkt_file_size(handle), int64_t(4));
    QCOMPARE(vxkt_file_close(handle), 0);
    QCOMPARE(readFileBytes(file), "RIFF"_ba);
}

void TestVxktFile::randomAccessTamperedChunkIsRefused() {
    const QString file = path(u"tc.bin"_s);
    QVERIFY(writeFile(vexkit::vxEncryptedVfs, file, pattern(2 * kChunk)));
    QByteArray bytes = readFileBytes(file);
    // The flipped bit is in byte 9 of the second sealed chunk, past the header and the first
    // chunk.
    bytes[77 + kChunk + 16 + 9] = char(bytes[77 + kChunk + 16 + 9] ^ 0x40);
    QVERIFY(writeFileBytes(file, bytes));
    vxkt_file *handle = vxkt_file_open(vexkit::vxEncryptedVfs, file.toUtf8().constData(), "r+");
    QVERIFY(handle); // the header is intact
    char byte = 0;
    // Reading from the first chunk works because chunks are authenticated one by one, when they
    // are read.
    QCOMPARE(vxkt_file_read(handle, &byte, 1, 0), int64_t(1));
    QCOMPARE(vxkt_file_read(handle, &byte, 1, kChunk), int64_t(-1));
    QCOMPARE(QString::fromStdString(vxkt_file_last_error()), u"Encrypted content authentication failed"_s);
    // Nor can a sync carry the damaged chunk into a new version.
    QCOMPARE(vxkt_file_write(handle, "x", 1, 0), int64_t(1));
    // The change is in chunk 0, but a sync writes a whole new file and so needs the second chunk
    // too. That one fails authentication, the sync returns -1 and the old file stays as it was.
    QCOMPARE(vxkt_file_sync(handle), -1);
    QCOMPARE(readFileBytes(file), bytes);
    vxkt_file_close(handle);
}

QTEST_GUILESS_MAIN(TestVxktFile)
#include "tst_VxktFile.moc"
