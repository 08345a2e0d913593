#include "tool/image/ImageIntake.h"

#include "sdk/FileLayer.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The picture intake on real files in a throw-away folder: what is stored, and that a refused
// picture leaves no file behind.
class TestImageIntake : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_store;

    // Gives an empty path when the file cannot be opened or is written short. The file is closed
    // on return, so the content is on disk before the intake reads it. A file of the same name is
    // overwritten, which the rows of accepted() rely on.
    QString write(const QString &name, const QByteArray &content) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // The rotation is recorded as metadata where the format supports it and the pixels stay as
    // they are: a 40 x 20 JPEG marked Rotate90 still holds 40 x 20 pixels and becomes 20 x 40 only
    // when a reader applies the mark.
    static QByteArray encoded(const QImage &image, const char *format, QImageIOHandler::Transformations rotation = {}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setTransformation(rotation);
        writer.write(image);
        return bytes;
    }

    // Gives 0 as long as the store folder does not exist.
    int storedCount() const { return int(QDir(m_store).entryList(QDir::Files).size()); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_store = m_dir.filePath(u"avatars"_s);
        ImageIntake::setFolderForTests(m_store);
    }
    void cleanupTestCase() { ImageIntake::setFolderForTests(QString()); }

    // Accepted pictures are stored as PNG of at most 512 px, turned as their EXIF says.
    void accepted_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("stored");
        QImage wide(2000, 1000, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QImage small(40, 20, QImage::Format_RGB32);
        small.fill(Qt::blue);
        // The longer side sets the scale: 2000 becomes 512, and 1000 * 512 / 2000 gives 256. The
        // small picture in the next row is not enlarged.
        QTest::newRow("large PNG scaled") << encoded(wide, "png") << QSize(512, 256);
        QTest::newRow("small PNG kept") << encoded(small, "png") << QSize(40, 20);
        QTest::newRow("JPEG turned by its orientation")
            << encoded(small, "jpeg", QImageIOHandler::TransformationRotate90) << QSize(20, 40);
    }
    void accepted() {
        QFETCH(QByteArray, content);
        QFETCH(QSize, stored);
        // The suffix names no picture format, so the intake has to go by the content.
        const QString path = write(u"picture.bin"_s, content);
        QVERIFY(!path.isEmpty());
        const QString uri = ImageIntake::fromFile(path);
        QVERIFY2(uri.startsWith(u"image://avatar/"_s) && uri.endsWith(u".png"_s), qPrintable(uri));
        // What follows the prefix is the file's name inside the store.
        const QString file = QDir(m_store).filePath(uri.mid(int(std::strlen("image://avatar/"))));
        // Naming the format makes a file stored as anything but PNG fail to load, and the size
        // comparison then fails.
        QImage read(file, "PNG");
        QCOMPARE(read.size(), stored);
        // Masked because permissions() also reports the owner's bits; none of the three named here
        // may be set.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), QFile::Permissions());
    }

    // With an encrypted profile the stored picture is unreadable on disk (no PNG, none of its
    // pixels' bytes) and reads back whole through the file layer.
    void encryptedOnDisk() {
        const QByteArray key(32, '\x5e');
        // The key is captured by copy, as the callback stays registered beyond this statement. It
        // is set before the encrypted layer becomes the default, so that files opened through that
        // layer find it in place.
        vexkit::VfsEncryption::openCallbackSet([key](vexkit::VfsEncryption &file) {
            if (file.encryptionSuiteGet() == vexkit::SuitePlain)
                return;
            file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
            file.secretMaterialSet(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()));
        });
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // QFile does not go through the layer set above, so the input itself is plain on disk.
        const QString path = write(u"secret.png"_s, encoded(picture, "png"));
        const QString uri = ImageIntake::fromFile(path);
        const QString file = QDir(m_store).filePath(uri.mid(int(std::strlen("image://avatar/"))));
        // Read while the layer and the key are still in place; afterwards the file could not be
        // decrypted.
        const auto decrypted = tavrel::FileLayer::instance()->read(file.toStdString());
        // Put back before any QVERIFY, because a failing check returns from the function at once
        // and the later tests would then run with encryption on.
        vxkt_vfs_set_default(nullptr);
        vexkit::VfsEncryption::openCallbackSet({});
        QVERIFY2(uri.startsWith(u"image://avatar/"_s), qPrintable(uri));
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray onDisk = stored.readAll();
        QVERIFY(!onDisk.isEmpty());
        // A PNG file has these letters in its signature, and IHDR is its first chunk, so either
        // one would show a plain picture.
        QVERIFY(!onDisk.contains("PNG"));
        QVERIFY(!onDisk.contains("IHDR"));
        QVERIFY(decrypted);
        QImage read;
        QVERIFY(read.loadFromData(QByteArray::fromStdString(*decrypted), "PNG"));
        QCOMPARE(read.size(), QSize(64, 64));
        // PNG is lossless, so the colour must match exactly.
        QCOMPARE(read.pixelColor(10, 10), QColor(Qt::green));
    }

    // Refused pictures store nothing, whatever their name says.
    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text named .png") << u"fake.png"_s << QByteArray("not a picture at all") << u"not a picture"_s;
        // A header of 20,000 x 20,000 pixels in a few bytes: refused before decoding.
        QTest::newRow("huge dimensions, small file")
            << u"bomb.ppm"_s << QByteArray("P6\n20000 20000\n255\n") + QByteArray(64, '\0')
            << u"picture larger than 4096 x 4096"_s;
        // These bytes are no picture either, so the expected reason also shows that the size is
        // judged before the content.
        QTest::newRow("11 MiB") << u"big.png"_s << QByteArray(11 * 1024 * 1024, 'x') << u"file larger than 10 MiB"_s;
    }
    void refused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // Compared with a count taken here and not with zero, since earlier tests leave their
        // pictures in the store.
        const int before = storedCount();
        QString error;
        QCOMPARE(ImageIntake::fromFile(write(name, content), &error), QString());
        // The exact text matters: a picture refused for some other cause fails its row.
        QCOMPARE(error, reason);
        QCOMPARE(storedCount(), before);
    }

    void missingFile() {
        QString error;
        QCOMPARE(ImageIntake::fromFile(m_dir.filePath(u"none.png"_s), &error), QString());
        QCOMPARE(error, u"no such file"_s);
    }
};

// Creates the application and runs the private slots; the moc output included below belongs to the
// class above.
QTEST_MAIN(TestImageIntake)
#include "tst_ImageIntake.moc"
