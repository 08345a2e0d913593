// The file seam over the toolbox's default file system: plain until the encrypted one is set,
// then every read and write goes through the open callback, with the file's own suffix.
#include "sdk/FileLayer.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// One key for all opens, so a file encrypted by one open can be decrypted by a later one.
const QByteArray kKey(32, '\x11');


// Encrypts everything but ".wav" files, like the profile's policy does for media.
void installPolicy(QStringList *seen = nullptr) {
    // The list is held by raw pointer, so it must outlive the last open made under this callback.
    // cleanup() takes the callback away before the next test starts.
    vexkit::VfsEncryption::openCallbackSet([seen](vexkit::VfsEncryption &file) {
        const QString name = QString::fromStdString(file.filenameGet());
        if (seen)
            seen->append(name);
        // Throwing is how the callback refuses an open. The match is on the whole path, so it also
        // catches a temporary such as "refused.db.tmp.db".
        if (name.contains(u"refused"_s))
            throw vexkit::EvfsException("refused");
        // A file that arrives as plain stays plain whatever its name. Otherwise the suffix
        // decides, and this is why a temporary has to end like its target.
        if (file.encryptionSuiteGet() == vexkit::SuitePlain || name.endsWith(u".wav"_s)) {
            file.encryptionSuiteSet(vexkit::SuitePlain);
            return;
        }
        file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
        file.secretMaterialSet(reinterpret_cast<const uint8_t *>(kKey.constData()), size_t(kKey.size()));
    });
}
} // namespace

// Each test runs between init(), which gives it an empty folder, and cleanup(), which undoes the
// process-wide callback and default file system. Tests write through FileLayer and then look at
// the raw bytes on disk, so that what FileLayer reads back is not the only evidence.
class TestFileLayer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void temporaryKeepsSuffix_data();
    void temporaryKeepsSuffix();
    void plainUntilEncryptedDefault();
    void encryptedDefault();
    void mediaStaysPlainThroughItsTemporary();
    void refusedOpens();
    void leftoverTemporaryRemovedOnce();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::string path(const QString &name) const { return m_dir->filePath(name).toStdString(); }
};

void TestFileLayer::init() {
    // Replacing the pointer destroys the previous test's QTemporaryDir, which removes its folder,
    // so file names can be reused between tests.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileLayer::cleanup() {
    // Both settings outlive the test object's methods. Qt Test calls cleanup() after a failed test
    // too, so an early return cannot leave encryption on for the next one.
    vexkit::VfsEncryption::openCallbackSet({});
    vxkt_vfs_set_default(nullptr);
}

void TestFileLayer::temporaryKeepsSuffix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("temporary");
    QTest::newRow("no suffix") << u"/d/tavrelrc"_s << u"/d/tavrelrc.tmp"_s;
    QTest::newRow("suffix") << u"/d/a.wav"_s << u"/d/a.wav.tmp.wav"_s;
    // Only a dot in the last path component starts a suffix. Searching the whole path would give
    // "/d.x/name.tmp.x/name".
    QTest::newRow("dot in the folder only") << u"/d.x/name"_s << u"/d.x/name.tmp"_s;
    // A leading dot is part of the name, not a suffix, so ".hidden" is not repeated after ".tmp".
    QTest::newRow("hidden file") << u"/d/.hidden"_s << u"/d/.hidden.tmp"_s;
}

void TestFileLayer::temporaryKeepsSuffix() {
    QFETCH(QString, path);
    QFETCH(QString, temporary);
    QCOMPARE(QString::fromStdString(tavrel::FileLayer::temporaryPathFor(path.toStdString())), temporary);
}

void TestFileLayer::plainUntilEncryptedDefault() {
    // The policy would pick encryption for "rc", yet the bytes stay plain: the callback has no
    // effect while the default file system is in use.
    installPolicy();
    auto files = tavrel::FileLayer::instance();
    QVERIFY(files->write(path(u"rc"_s), "[sip]\n"));
    QCOMPARE(readFileBytes(m_dir->filePath(u"rc"_s)), "[sip]\n"_ba);
    QCOMPARE(files->read(path(u"rc"_s)).value_or("<none>"), std::string("[sip]\n"));
    QVERIFY(!files->read(path(u"missing"_s)).has_value());
}

void TestFileLayer::encryptedDefault() {
    installPolicy();
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    auto files = tavrel::FileLayer::instance();
    const std::string content = "[sip]\ncontact=sip:agent@example.org\n";
    QVERIFY(files->write(path(u"rc"_s), content));
    QVERIFY(readFileBytes(m_dir->filePath(u"rc"_s)).startsWith("vxEncryptedFs"));
    QVERIFY(!readFileBytes(m_dir->filePath(u"rc"_s)).contains("agent@example.org"));
    QCOMPARE(files->read(path(u"rc"_s)).value_or("<none>"), content);
    QVERIFY(files->write(path(u"empty"_s), ""));
    QCOMPARE(files->read(path(u"empty"_s)).value_or("<none>"), std::string());
    QVERIFY(!QFile::exists(m_dir->filePath(u"rc.tmp"_s)));
}

void TestFileLayer::mediaStaysPlainThroughItsTemporary() {
    QStringList seen;
    installPolicy(&seen);
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    QVERIFY(tavrel::FileLayer::instance()->write(path(u"rec.wav"_s), "RIFF"));
    QCOMPARE(readFileBytes(m_dir->filePath(u"rec.wav"_s)), "RIFF"_ba);
    // The single entry shows that the write opens only the temporary. The policy therefore judges
    // "rec.wav.tmp.wav", and the final file inherits that choice.
    QCOMPARE(seen, QStringList{m_dir->filePath(u"rec.wav.tmp.wav"_s)});
}

// A refused write leaves the old file and no temporary; a refused read is "cannot be read".
void TestFileLayer::refusedOpens() {
    // Written before the policy is installed, because the callback would refuse this name as well.
    QVERIFY(tavrel::FileLayer::instance()->write(path(u"refused.db"_s), "old"));
    installPolicy();
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    auto files = tavrel::FileLayer::instance();
    QVERIFY(!files->write(path(u"refused.db"_s), "new"));
    QCOMPARE(readFileBytes(m_dir->filePath(u"refused.db"_s)), "old"_ba);
    QVERIFY(!QFile::exists(m_dir->filePath(u"refused.db.tmp.db"_s)));
    QVERIFY(!files->read(path(u"refused.db"_s)).has_value());
    // exists() still answers true, so a caller can tell a file that cannot be read from one that
    // is not there.
    QVERIFY(files->exists(path(u"refused.db"_s)));
}

// Only the exact temporary of the path goes, a folder of that name stays, and once a path has
// started its temporary belongs to the writes under way.
void TestFileLayer::leftoverTemporaryRemovedOnce() {
    const std::string file = path(u"settings.ini"_s);
    const QString temporary = QString::fromStdString(tavrel::FileLayer::temporaryPathFor(file));
    // Near misses of "settings.ini.tmp.ini": the suffix left out, the parts swapped, and another
    // file's temporary.
    const QStringList others{u"settings.ini.tmp"_s, u"settings.tmp.ini"_s, u"other.ini.tmp.ini"_s};
    for (const QString &name : others)
        QVERIFY(writeFileBytes(m_dir->filePath(name), "keep"));
    QVERIFY(writeFileBytes(temporary, "half a write"));
    tavrel::FileLayer::removeLeftoverTemporary(file);
    QVERIFY(!QFile::exists(temporary));
    for (const QString &name : others)
        QCOMPARE(readFileBytes(m_dir->filePath(name)), QByteArray("keep"));

    // The same file name comes back, but this path has already had its one removal, so the second
    // call must leave it alone.
    QVERIFY(writeFileBytes(temporary, "a write under way"));
    tavrel::FileLayer::removeLeftoverTemporary(file);
    QCOMPARE(readFileBytes(temporary), QByteArray("a write under way"));

    // A path not used before is needed here. With "settings.ini" the call would do nothing, and
    // the folder would survive for the wrong reason.
    const std::string withFolder = path(u"folder.ini"_s);
    const QString folder = QString::fromStdString(tavrel::FileLayer::temporaryPathFor(withFolder));
    QVERIFY(QDir().mkpath(folder));
    tavrel::FileLayer::removeLeftoverTemporary(withFolder);
    QVERIFY(QFileInfo(folder).isDir());
}

QTEST_GUILESS_MAIN(TestFileLayer)
#include "tst_FileLayer.moc"
