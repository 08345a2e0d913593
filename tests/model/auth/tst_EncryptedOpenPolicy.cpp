// The open policy on real files through the toolbox's encrypted file system: which files are
// encrypted, which stay plain, and the exact refusal texts for damaged or foreign files.
#include "model/auth/EncryptedOpenPolicy.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Fills a 32-byte key with one repeated character, so two calls with the same character give equal
// keys and different characters give keys foreign to each other.
std::shared_ptr<EncryptedOpenPolicy::Key> makeKey(char fill) {
    auto key = std::make_shared<EncryptedOpenPolicy::Key>();
    key->bytes.assign(32, uint8_t(fill));
    return key;
}



// "" when the open succeeded, else the refusal text.
QString openError(const QString &path, const char *mode) {
    // The error text is fetched straight after the failed open, before another call into the
    // toolbox could replace it.
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path.toUtf8().constData(), mode);
    if (!file)
        return QString::fromStdString(vxkt_file_last_error());
    vxkt_file_close(file);
    return {};
}

// Creates the parent folders first, because init() makes only data/logs while the rows also write
// below elsewhere/ and config/. Empty content is allowed: damagedHeaders() uses it to get a file
// that is nothing but header.
bool write(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    vxkt_file *file = vxkt_file_open(vexkit::vxEncryptedVfs, path.toUtf8().constData(), "w");
    if (!file)
        return false;
    vxkt_file_write(file, content.constData(), size_t(content.size()), 0);
    return vxkt_file_close(file) == 0;
}
} // namespace

// Qt Test runs init() and cleanup() around each data row, so a row gets its own temporary root and
// a freshly installed policy with key 'k'. The tests look at a file from two sides: write() and
// openError() go through the encrypted file system, while readFileBytes() and writeFileBytes()
// deal with the bytes as they lie on disk.
class TestEncryptedOpenPolicy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newFiles_data();
    void newFiles();
    void existingPlainFiles_data();
    void existingPlainFiles();
    void damagedHeaders_data();
    void damagedHeaders();
    void foreignKeyIsRefused();
    void leftoverTemporaryOpensEncrypted();

private:
    void install(char keyFill);
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_data;
};

// m_data has to be set before install(), which builds the protected paths from it. Replacing
// m_root also deletes the directory of the previous row.
void TestEncryptedOpenPolicy::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_data = m_root->filePath(u"data"_s);
    QVERIFY(QDir().mkpath(m_data + u"/logs"_s));
    install('k');
}

// Replaces the open callback, which is static and so shared by the whole process. Calling it again
// with another character swaps the key under files that already exist; foreignKeyIsRefused()
// relies on that.
void TestEncryptedOpenPolicy::install(char keyFill) {
    auto databases = std::make_shared<QStringList>(QStringList{m_data + u"/call-history.db"_s, m_data + u"/friends"_s,
                                                               m_root->filePath(u"config/tavrelrc"_s)});
    vexkit::VfsEncryption::openCallbackSet(EncryptedOpenPolicy(makeKey(keyFill), databases, m_data,
                                                               m_root->filePath(u"config/tavrelrc"_s),
                                                               m_data + u"/logs"_s));
}

// Takes the policy out again, so that no callback with paths below an old temporary root stays
// behind.
void TestEncryptedOpenPolicy::cleanup() {
    vexkit::VfsEncryption::openCallbackSet({});
}

// Outside the protected places a new file is encrypted unless its suffix marks it as media or a
// vCard. Below data/ the suffix no longer helps: rec.wav stays plain in elsewhere/, but
// greeting.wav in data/voicemail is encrypted.
void TestEncryptedOpenPolicy::newFiles_data() {
    QTest::addColumn<QString>("relative"); // below the temporary root
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("text file outside every protected place") << u"elsewhere/notes.txt"_s << true;
    QTest::newRow("JPG image (suffix compared in lower case)") << u"elsewhere/photo.JPG"_s << false;
    QTest::newRow("WAV recording outside") << u"elsewhere/rec.wav"_s << false;
    QTest::newRow("Matroska voice message outside") << u"elsewhere/vocal.MKA"_s << false;
    // What counts is the end of the name: after ".tmp" it still ends in ".mka", so the file stays
    // plain.
    QTest::newRow("staging file of a Matroska recording") << u"elsewhere/call.mka.tmp.mka"_s << false;
    QTest::newRow("WAV recording in voicemail") << u"data/voicemail/greeting.wav"_s << true;
    QTest::newRow("image in the logs folder") << u"data/logs/screen.png"_s << true;
    QTest::newRow("XML configuration side file") << u"config/tavrelrc.xml"_s << true;
    QTest::newRow("write-ahead log of the history") << u"data/call-history.db-wal"_s << true;
    // SQLite appends "-journal" or "-wal" to the full database name. For "friends", which has no
    // suffix, that gives "friends-journal", so matching on a ".db" ending would miss it.
    QTest::newRow("side file of a database without suffix") << u"data/friends-journal"_s << true;
    QTest::newRow("vCard outside") << u"elsewhere/card.vcf"_s << false;
}

void TestEncryptedOpenPolicy::newFiles() {
    QFETCH(QString, relative);
    QFETCH(bool, encrypted);
    const QString path = m_root->filePath(relative);
    QVERIFY(write(path, "content of the file"_ba));
    // The marker is looked for in the raw bytes, since a read through the encrypted file system
    // would not show whether the file is encrypted.
    QCOMPARE(readFileBytes(path).startsWith("vxEncryptedFs"), encrypted);
    QCOMPARE(openError(path, "r"), QString());
}

void TestEncryptedOpenPolicy::existingPlainFiles_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // The explicit length 16 keeps the NUL that ends the SQLite signature (15 characters plus
    // NUL); without it the constructor would stop before that byte. With the 100 zero bytes the
    // content is 116 bytes long.
    const QByteArray sqlite = QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0');
    QTest::newRow("plain WAV outside opens plain") << u"elsewhere/old.wav"_s << "RIFF...."_ba << QString();
    // Unlike a new text file in the same folder, which is encrypted, one that already exists in
    // plain form is opened as it is.
    QTest::newRow("plain text outside opens plain") << u"elsewhere/readme.txt"_s << "hello"_ba << QString();
    // Content outranks name and place here: an image suffix outside the protected folders does not
    // help a file that starts with the SQLite signature.
    QTest::newRow("plain database under any name") << u"elsewhere/picture.png"_s << sqlite
                                                   << u"Plaintext storage requires offline migration"_s;
    QTest::newRow("plain history database") << u"data/call-history.db"_s << sqlite
                                            << u"Plaintext storage requires offline migration"_s;
    QTest::newRow("plain configuration") << u"config/tavrelrc"_s << "[sip]\n"_ba
                                         << u"Plaintext storage requires offline migration"_s;
    QTest::newRow("plain log") << u"data/logs/old.log"_s << "line"_ba << u"Plaintext storage requires offline migration"_s;
}

void TestEncryptedOpenPolicy::existingPlainFiles() {
    QFETCH(QString, relative);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = m_root->filePath(relative);
    QVERIFY(writeFileBytes(path, content));
    QCOMPARE(openError(path, "r"), error);
    QCOMPARE(readFileBytes(path), content); // a refusal changes nothing
}

// The differing texts pin the order of the checks. The marker takes bytes 0 to 12, so a file cut
// to 20 bytes is still recognised as encrypted. A changed size field is reported as a length
// mismatch, not as failed authentication, so the length is compared before the tag.
void TestEncryptedOpenPolicy::damagedHeaders_data() {
    QTest::addColumn<int>("offset"); // byte changed (xor 1), or -N: file cut to N bytes
    QTest::addColumn<QString>("error");
    QTest::newRow("cut inside the raw header") << -20 << u"Incomplete encrypted header"_s;
    QTest::newRow("size field") << 28 << u"Encrypted length mismatch"_s;
    QTest::newRow("version") << 13 << u"Unsupported encrypted storage version"_s;
    QTest::newRow("reserved byte 14") << 14 << u"Unsupported encrypted storage version"_s;
    QTest::newRow("reserved byte 20") << 20 << u"Unsupported encrypted storage version"_s;
    QTest::newRow("cut inside the tag") << -40 << u"Incomplete encrypted authentication header"_s;
    QTest::newRow("tag") << 30 << u"Encrypted header authentication failed"_s;
    QTest::newRow("salt") << 70 << u"Encrypted header authentication failed"_s;
    // No field check covers this byte, so the change is noticed only by the authentication tag.
    QTest::newRow("unexamined byte 16") << 16 << u"Encrypted header authentication failed"_s;
}

void TestEncryptedOpenPolicy::damagedHeaders() {
    QFETCH(int, offset);
    QFETCH(QString, error);
    const QString path = m_data + u"/h.db"_s;
    QVERIFY(write(path, QByteArray()));
    QByteArray bytes = readFileBytes(path);
    // The offsets in the table hold for this header size; the highest, 70, must lie inside the 77
    // bytes.
    QCOMPARE(bytes.size(), 77);
    // An offset of -40 keeps the first 40 bytes. An offset of 28 flips the lowest bit of byte 28,
    // so the byte is certain to differ from before.
    if (offset < 0)
        bytes.truncate(-offset);
    else
        bytes[offset] = char(bytes[offset] ^ 0x01);
    QVERIFY(writeFileBytes(path, bytes));
    QCOMPARE(openError(path, "r"), error);
}

// A wrong key gives the same text as a damaged tag. The second install('k') then shows that the
// refusal left the file intact and that the key alone was the cause.
void TestEncryptedOpenPolicy::foreignKeyIsRefused() {
    const QString path = m_data + u"/calls.db"_s;
    QVERIFY(write(path, "rows"_ba));
    install('x');
    QCOMPARE(openError(path, "r"), u"Encrypted header authentication failed"_s);
    install('k');
    QCOMPARE(openError(path, "r"), QString());
}

// The name ends in ".privacy-new", not ".png", so the image exception does not apply and the file
// is created encrypted; reading it again must work too.
void TestEncryptedOpenPolicy::leftoverTemporaryOpensEncrypted() {
    const QString path = m_root->filePath(u"elsewhere/photo.png.privacy-new"_s);
    QVERIFY(write(path, "image bytes"_ba));
    QVERIFY(readFileBytes(path).startsWith("vxEncryptedFs"));
    QCOMPARE(openError(path, "r"), QString());
}

QTEST_GUILESS_MAIN(TestEncryptedOpenPolicy)
#include "tst_EncryptedOpenPolicy.moc"
