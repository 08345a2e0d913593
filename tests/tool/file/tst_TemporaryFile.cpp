// Plain copies of profile files: made owner-only in the owner-only folder of the runtime
// directory for an encrypted file (read through the real encrypted file layer), gone on
// release, and the folder emptied at start; a plain file is used where it is.
#include "sdk/Content.h"
#include "sdk/Factory.h"
#include "sdk/FileLayer.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"
#include "tool/file/PlainCopyFolder.h"
#include "tool/file/TemporaryFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Key(32, '\x5a');

mode_t modeOf(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}
} // namespace

class TestTemporaryFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_encrypted; // a file written through the encrypted layer
    QString m_plain;

    QStringList copies() const {
        return QDir(PlainCopyFolder::path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString folder = PlainCopyFolder::prepare();
        QVERIFY(!folder.isEmpty());
        tavrel::Content::setPlainCopyDir(folder.toStdString());
        vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
            if (file.encryptionSuiteGet() == vexkit::SuitePlain)
                return;
            file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
            file.secretMaterialSet(reinterpret_cast<const uint8_t *>(Key.constData()), size_t(Key.size()));
        });
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
        m_encrypted = m_dir.filePath(u"voice.wav"_s);
        QVERIFY(tavrel::FileLayer::instance()->write(m_encrypted.toStdString(), "secret audio"));
        m_plain = m_dir.filePath(u"plain.txt"_s);
        QFile plain(m_plain);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("plain text");
    }
    void cleanupTestCase() {
        vxkt_vfs_set_default(nullptr);
        vexkit::VfsEncryption::openCallbackSet({});
    }

    // The folder is the owner's alone, and a run's leftovers go at the next start.
    void folderAtStart() {
        QCOMPARE(modeOf(PlainCopyFolder::path()), mode_t(0700));
        QFile stale(QDir(PlainCopyFolder::path()).filePath(u"left-by-a-crash.wav"_s));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QCOMPARE(PlainCopyFolder::prepare(), PlainCopyFolder::path());
        QVERIFY(copies().isEmpty());
    }

    // An encrypted file is exposed as a readable, owner-only plain copy that goes when the
    // object does or when it is given another path.
    void encryptedCopyReleased() {
        QFile raw(m_encrypted);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("secret audio"));
        QVERIFY(tavrel::Factory::get()->createContentFromFile(m_encrypted.toStdString())->isFileEncrypted());
        QString copy;
        {
            TemporaryFile file;
            QSignalSpy changed(&file, &TemporaryFile::filePathChanged);
            file.createFile(m_encrypted, true);
            copy = file.getFilePath();
            QVERIFY(file.isReadable());
            QCOMPARE(changed.count(), 1);
            QVERIFY(copy.startsWith(PlainCopyFolder::path() + u'/'));
            QVERIFY(copy.endsWith(u".wav"_s));
            QCOMPARE(modeOf(copy), mode_t(0600));
            QFile plain(copy);
            QVERIFY(plain.open(QIODevice::ReadOnly));
            QCOMPARE(plain.readAll(), QByteArray("secret audio"));
            // Another path releases the copy.
            file.setFilePath(m_plain, false);
            QVERIFY(!QFile::exists(copy));
            file.createFile(m_encrypted, true);
            copy = file.getFilePath();
            QVERIFY(QFile::exists(copy));
        }
        QVERIFY(!QFile::exists(copy));
        QVERIFY(copies().isEmpty());
    }

    // A plain file without export is used where it is, and stays when the object goes; an
    // encrypted one without export reads as unreadable where it is, with no copy made.
    void withoutExport_data() {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain file") << false;
        QTest::newRow("encrypted file, layer off for the facade") << true;
    }
    void withoutExport() {
        QFETCH(bool, encrypted);
        const QString path = encrypted ? m_encrypted : m_plain;
        {
            TemporaryFile file;
            file.createFile(path, false);
            QCOMPARE(file.getFilePath(), path);
            QCOMPARE(file.isReadable(), !encrypted);
        }
        QVERIFY(QFile::exists(path));
        QVERIFY(copies().isEmpty());
    }

    // Without a folder no copy is made and nothing half-written appears.
    void noFolderNoCopy() {
        tavrel::Content::setPlainCopyDir(std::string());
        TemporaryFile file;
        file.createFile(m_encrypted, true);
        QCOMPARE(file.getFilePath(), m_encrypted);
        QVERIFY(!file.isReadable());
        tavrel::Content::setPlainCopyDir(PlainCopyFolder::path().toStdString());
    }
};

QTEST_MAIN(TestTemporaryFile)
#include "tst_TemporaryFile.moc"
