// The providers of emoji, avatars, captures and thumbnails: thumbnails as a table of sizes,
// ratios and orientations (the orientation written into real JPEG files by Qt's writer), the
// placeholders of the capture providers, the avatar folder's rule, and no plain copy left
// behind when the profile is encrypted.
#include "sdk/Content.h"
#include "sdk/FileLayer.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"
#include "tool/IFacadePort.h"
#include "tool/file/PlainCopyFolder.h"
#include "tool/image/AvatarProvider.h"
#include "tool/image/ImageIntake.h"
#include "tool/image/CaptureProviders.h"
#include "tool/image/EmojiProvider.h"
#include "tool/image/ThumbnailAsyncImageResponse.h"
#include "tool/image/ThumbnailProvider.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QQuickTextureFactory>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The facade's answer the thumbnails read: whether files are stored encrypted.
class FilesPort : public IFacadePort {
public:
    bool encrypted = false;
    bool coreStarted() const override { return false; }
    QQmlEngine *engine() const override { return nullptr; }
    QLocale locale() const override { return QLocale(); }
    QObject *getMainWindow() const override { return nullptr; }
    QObject *getLastActiveWindow() const override { return nullptr; }
    void setLastActiveWindow(QObject *) override {}
    QObject *getOrCreateCallsWindow(QObject *) override { return nullptr; }
    void closeCallsWindow() override {}
    bool keepCallsWindowInBackground() const override { return false; }
    std::optional<TavrelEnums::MediaEncryption> defaultMediaEncryption() const override { return {}; }
    void callFailed(const QString &) override {}
    void playDtmf(char, int) override {}
    void followAccounts(VariantObject *) override {}
    void followContacts(VariantObject *, const QString &) override {}
    bool filesEncrypted() const override { return encrypted; }
    bool postToSdk(std::function<void()>) override { return false; }
    bool createCall(const QString &, const QVariantMap &, const QString &, const QHash<QString, QString> &,
                    TavrelEnums::MediaEncryption, QString *, bool) override {
        return false;
    }
    bool createGroupCall(const QString &, const QStringList &, QString *) override { return false; }
    QVariant displayName(const QString &) override { return {}; }
    bool isMe(const QString &) override { return false; }
    bool isLocal(const QString &) override { return false; }
    bool haveAccount() override { return false; }
    QString interpretUrl(const QString &uri) override { return uri; }
    QVariant localAccount(const QString &) override { return {}; }
    bool hasContact(const QString &) override { return false; }
    QVariant contact(const QString &) override { return {}; }
    QVariant contactAvatar(const QString &) override { return {}; }
    QVariant contactSecurityLevel(const QString &, bool) override { return {}; }
};

const QByteArray Key(32, '\x33');
} // namespace

class TestImageProviders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FilesPort m_port;

    // A picture whose left half is red and right half blue, so turns and mirrors show.
    QImage halves(const QSize &size) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
        painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
        return image;
    }
    // The image a thumbnail response finished with; the response is run here, as the provider
    // runs it on the pool, so that its end is seen whatever path it takes.
    QImage thumbnail(const QString &path, QString *error = nullptr) {
        ThumbnailAsyncImageResponse response(path, QSize());
        QSignalSpy finished(&response, &QQuickImageResponse::finished);
        response.run();
        if (finished.count() != 1)
            return QImage(1, 1, QImage::Format_Mono); // marks "did not finish once"
        if (error)
            *error = response.errorString();
        std::unique_ptr<QQuickTextureFactory> factory(response.textureFactory());
        return factory ? factory->image() : QImage();
    }
    // A JPEG of the picture with an EXIF block that holds only the Orientation tag (0x0112),
    // written byte by byte after the start-of-image marker.
    QString jpeg(const QString &name, const QImage &image, int orientation = 0) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 95))
            return {};
        if (orientation > 0) {
            QByteArray exif("\xFF\xE1", 2);
            const QByteArray tiff = QByteArray("II\x2A\x00\x08\x00\x00\x00", 8) + QByteArray("\x01\x00", 2) +
                                    QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8) + char(orientation) +
                                    QByteArray("\x00\x00\x00\x00\x00\x00\x00", 7);
            const QByteArray body = QByteArray("Exif\x00\x00", 6) + tiff;
            const int length = body.size() + 2;
            exif += char(length >> 8);
            exif += char(length & 0xFF);
            exif += body;
            bytes.insert(2, exif);
        }
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        IFacadePort::setInstance(&m_port);
        tavrel::Content::setPlainCopyDir(PlainCopyFolder::prepare().toStdString());
    }
    void cleanupTestCase() { IFacadePort::setInstance(nullptr); }

    // Sizes and ratios: fitted inside 285 x 345, or filled and cut from the top-left when very
    // tall or very wide.
    void sizes_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("landscape") << QSize(400, 300) << QSize(285, 213);
        QTest::newRow("portrait") << QSize(300, 600) << QSize(172, 345);
        QTest::newRow("very tall, cut") << QSize(100, 1000) << QSize(285, 345);
        QTest::newRow("very wide, cut") << QSize(1200, 100) << QSize(285, 345);
        QTest::newRow("small, enlarged") << QSize(57, 69) << QSize(285, 345);
    }
    void sizes() {
        QFETCH(QSize, source);
        QFETCH(QSize, thumb);
        const QString path = jpeg(u"size.jpg"_s, halves(source));
        QVERIFY(!path.isEmpty());
        QCOMPARE(thumbnail(path).size(), thumb);
    }

    // The EXIF orientation turns and mirrors the thumbnail after scaling: where the red half of
    // the picture ends up.
    void orientations_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QPoint>("redAt");
        QTest::addColumn<QPoint>("blueAt");
        const QSize up(285, 213), turned(213, 285);
        QTest::newRow("1 none") << 1 << up << QPoint(20, 100) << QPoint(260, 100);
        QTest::newRow("2 mirrored") << 2 << up << QPoint(260, 100)
                                    << QPoint(20, 100);
        QTest::newRow("3 upside down") << 3 << up << QPoint(260, 100)
                                       << QPoint(20, 100);
        QTest::newRow("6 turned right") << 6 << turned << QPoint(100, 20)
                                        << QPoint(100, 260);
        QTest::newRow("8 turned left") << 8 << turned << QPoint(100, 260)
                                       << QPoint(100, 20);
        QTest::newRow("5 turned and mirrored") << 5 << turned
                                               << QPoint(100, 20) << QPoint(100, 260);
    }
    void orientations() {
        QFETCH(int, orientation);
        QFETCH(QSize, thumb);
        QFETCH(QPoint, redAt);
        QFETCH(QPoint, blueAt);
        const QString path = jpeg(u"turn.jpg"_s, halves(QSize(400, 300)), orientation);
        QVERIFY(!path.isEmpty());
        QCOMPARE(ThumbnailAsyncImageResponse::orientationOf(path), orientation == 1 ? 0 : orientation);
        const QImage image = thumbnail(path);
        QCOMPARE(image.size(), thumb);
        const QColor red = image.pixelColor(redAt), blue = image.pixelColor(blueAt);
        QVERIFY2(red.red() > 200 && red.blue() < 60, qPrintable(red.name()));
        QVERIFY2(blue.blue() > 200 && blue.red() < 60, qPrintable(blue.name()));
    }

    // A transparent PNG shows white where it was transparent; an SVG keeps its transparency.
    void transparency() {
        QImage clear(100, 100, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QString png = m_dir.filePath(u"clear.png"_s);
        QVERIFY(clear.save(png));
        QCOMPARE(thumbnail(png).pixelColor(10, 10), QColor(Qt::white));

        const QString svg = m_dir.filePath(u"dot.svg"_s);
        QFile file(svg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                   "<circle cx='5' cy='5' r='1' fill='black'/></svg>");
        file.close();
        const QImage image = thumbnail(svg);
        QCOMPARE(image.size(), QSize(285, 345));
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    }

    // What is no picture still finishes, with no image.
    void noPictureFinishes_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << u"missing.jpg"_s;
        QTest::newRow("folder") << u"."_s;
        QTest::newRow("not an image") << u"notes.txt"_s;
    }
    void noPictureFinishes() {
        QFETCH(QString, name);
        QFile notes(m_dir.filePath(u"notes.txt"_s));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("just text");
        notes.close();
        QString error;
        const QImage image = thumbnail(QDir(m_dir.path()).absoluteFilePath(name), &error);
        QVERIFY(image.isNull());
        QVERIFY(!error.isEmpty());
    }

    // The engine keeps a response in its loader thread and deletes it there once it has
    // finished: the provider's responses finish in that thread, not in the pool's, where the
    // signal raced with the deletion (the sanitizer saw that race; this checks the thread).
    void providerFinishesInTheOwnersThread() {
        const QString path = m_dir.filePath(u"owner.png"_s);
        QVERIFY(halves(QSize(64, 48)).save(path));
        ThumbnailProvider provider;
        QThread loader;
        QObject inLoader;
        inLoader.moveToThread(&loader);
        loader.start();
        constexpr int Count = 40;
        QAtomicInt inOwner, elsewhere, withPicture;
        QSemaphore deleted;
        for (int i = 0; i < Count; ++i)
            QMetaObject::invokeMethod(&inLoader, [&] {
                QQuickImageResponse *response = provider.requestImageResponse(path, QSize());
                QObject::connect(response, &QObject::destroyed, [&] { deleted.release(); });
                QObject::connect(
                    response, &QQuickImageResponse::finished, response,
                    [&, response] {
                        (QThread::currentThread() == &loader ? inOwner : elsewhere).ref();
                        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
                        if (factory && factory->image().width() > 0)
                            withPicture.ref();
                        response->deleteLater();
                    },
                    Qt::DirectConnection);
            });
        const bool allDeleted = deleted.tryAcquire(Count, 60000);
        loader.quit();
        loader.wait();
        QVERIFY(allDeleted);
        QCOMPARE(elsewhere.loadRelaxed(), 0);
        QCOMPARE(inOwner.loadRelaxed(), Count);
        QCOMPARE(withPicture.loadRelaxed(), Count);
    }

    // With the profile encrypted the thumbnail is read from a plain copy, which is gone by the
    // time the response finishes, whether a picture came out or not.
    void encryptedLeavesNoCopy() {
        vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
            if (file.encryptionSuiteGet() == vexkit::SuitePlain)
                return;
            file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
            file.secretMaterialSet(reinterpret_cast<const uint8_t *>(Key.constData()), size_t(Key.size()));
        });
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
        m_port.encrypted = true;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(halves(QSize(400, 300)).save(&buffer, "PNG"));
        const QString picture = m_dir.filePath(u"secret.png"_s);
        const QString garbage = m_dir.filePath(u"secret.bin"_s);
        QVERIFY(tavrel::FileLayer::instance()->write(picture.toStdString(), bytes.toStdString()));
        QVERIFY(tavrel::FileLayer::instance()->write(garbage.toStdString(), "not a picture"));
        const QImage image = thumbnail(picture);
        const QImage none = thumbnail(garbage);
        m_port.encrypted = false;
        vxkt_vfs_set_default(nullptr);
        vexkit::VfsEncryption::openCallbackSet({});
        QCOMPARE(image.size(), QSize(285, 213));
        QVERIFY(none.isNull());
        QVERIFY(QDir(PlainCopyFolder::path()).isEmpty(QDir::Files | QDir::Hidden | QDir::System));
    }

    // The capture providers answer bad ids and a (0, 0) request with the gray placeholder.
    void capturePlaceholders_data() {
        QTest::addColumn<int>("provider"); // 0 screen, 1 window, 2 window icon
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::newRow("screen -1") << 0 << u"-1"_s << QSize(100, 100);
        QTest::newRow("screen beyond") << 0 << u"5"_s << QSize(100, 100);
        QTest::newRow("screen zero size") << 0 << u"0"_s << QSize(0, 0);
        QTest::newRow("window 0") << 1 << u"0"_s << QSize(100, 100);
        QTest::newRow("window -3") << 1 << u"-3"_s << QSize(100, 100);
        QTest::newRow("window text") << 1 << u"abc"_s << QSize(100, 100);
        QTest::newRow("icon 0") << 2 << u"0"_s << QSize(100, 100);
        QTest::newRow("icon zero size") << 2 << u"12345"_s << QSize(0, 0);
    }
    void capturePlaceholders() {
        QFETCH(int, provider);
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        ScreenProvider screen;
        WindowProvider window;
        WindowIconProvider icon;
        QQuickImageProvider *providers[] = {&screen, &window, &icon};
        QSize size;
        const QImage image = providers[provider]->requestImage(id, &size, requested);
        QCOMPARE(size, QSize(10, 10));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::gray));
        QVERIFY(providers[provider]->flags() & QQmlImageProviderBase::ForceAsynchronousImageLoading);
    }

    // An avatar is a plain file name inside the folder, read through the file layer; anything
    // else gives no picture.
    void avatars_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("served");
        QTest::newRow("own file") << u"1b4e28ba-2fa1-11d2-883f-0016d3cca427.png"_s << true;
        QTest::newRow("parent folder") << u"..%2Foutside.png"_s << false;
        QTest::newRow("absolute") << u"%2Ftmp%2Foutside.png"_s << false;
        QTest::newRow("link") << u"link.png"_s << false;
        QTest::newRow("missing") << u"none.png"_s << false;
        // Past the intake's side cap: put in the folder by other means, never decoded.
        QTest::newRow("oversized") << u"huge.png"_s << false;
    }
    void avatars() {
        QFETCH(QString, id);
        QFETCH(bool, served);
        const QString folder = m_dir.filePath(u"avatars"_s);
        QDir().mkpath(folder);
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(QDir(folder).filePath(u"1b4e28ba-2fa1-11d2-883f-0016d3cca427.png"_s)));
        QVERIFY(picture.save(m_dir.filePath(u"outside.png"_s)));
        QFile::link(m_dir.filePath(u"outside.png"_s), QDir(folder).filePath(u"link.png"_s));
        QImage huge(ImageIntake::MaxSide + 1, 1, QImage::Format_Mono);
        huge.fill(0);
        QVERIFY(huge.save(QDir(folder).filePath(u"huge.png"_s)));
        AvatarProvider provider(folder);
        QSize size;
        const QImage image = provider.requestImage(id, &size, QSize(4, 4));
        QCOMPARE(!image.isNull(), served);
        QCOMPARE(size, served ? QSize(16, 8) : QSize(0, 0));
    }

    // An emoji that names no resource gets the warning picture.
    void emojiFallback() {
        EmojiProvider provider;
        QSize size;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"File doesn't exist"_s));
        const QImage image = provider.requestImage(u"emojiSvgs/1f600.svg"_s, &size, QSize(24, 24));
        QCOMPARE(image.size(), QSize(24, 24));
    }
};

QTEST_MAIN(TestImageProviders)
#include "tst_ImageProviders.moc"
