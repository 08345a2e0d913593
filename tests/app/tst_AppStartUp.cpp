#include "app/App.h"
#include "app/LegacyAuthMigration.h"
#include "core/translator/DefaultTranslatorCore.h"
#include "core/setting/SettingsCore.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/TestSupport.h"
#include "tool/paths/Paths.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QResource>
#include <QTextLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Profile = R"([ui]
rc_version=10
[auth_info_0]
username=alice
domain=example.com
passwd=s3cret
ha1=ignored
[auth_info_1]
username=bob
domain=example.com
ha1=0123abcd
[auth_info_2]
username=
domain=example.com
passwd=nobody
[auth_info_64]
username=zed
domain=example.com
passwd=late
[caller_id]
x=1
[caller_id_preferences]
y=2
)";
} // namespace

// The start-up job over the real SDK thread and keychain, then the building of the UI.
class TestAppStartUp : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    App *app() { return App::getInstance(); }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"rurustartup"_s, Profile));
    }

    void startUpJob() {
        LogCapture logs;
        QSignalSpy built(app(), &App::uiBuilt);
        QVERIFY(built.isValid());
        app()->initCore();
        const auto model = CoreModel::getInstance();
        QVERIFY(model);
        // The job only queues what the GUI builds: nothing of the UI before the loop turns.
        QCOMPARE(built.count(), 0);
        QVERIFY(!app()->getEngine());
        QVERIFY(app()->getSettings());
        QVERIFY(SettingsModel::getInstance());
        QCOMPARE(app()->getSettings()->thread(), app()->thread());

        int videoPolicy = -1;
        QStringList sections;
        inSdk([&] {
            const auto core = model->getCore();
            videoPolicy = core->getConfig()->getInt("video", "codec_priority_policy", 0);
            for (const auto &name : core->getConfig()->getSectionsNamesList())
                sections << QString::fromStdString(name);
        });
        QCOMPARE(videoPolicy, 1);
        // Caller-ID sections of earlier versions are gone; legacy credentials moved out, except
        // the one without a user and the one past the last number read.
        QVERIFY(!sections.contains(u"caller_id"_s));
        QVERIFY(!sections.contains(u"caller_id_preferences"_s));
        QVERIFY(!sections.contains(u"auth_info_0"_s));
        QVERIFY(!sections.contains(u"auth_info_1"_s));
        QVERIFY(sections.contains(u"auth_info_2"_s));
        QVERIFY(sections.contains(u"auth_info_64"_s));
        QCOMPARE(logs.count(QtWarningMsg, u"some stored line credentials stay in the profile"_s), 1);

        NativeSecureKeyStore store(20000);
        const auto alice = store.read(lineSecretKeyId(u"alice"_s, u"example.com"_s));
        QCOMPARE(alice.status, SecureKeyStore::Ok);
        QCOMPARE(alice.bytes, QByteArray("pw:s3cret"));
        const auto bob = store.read(lineSecretKeyId(u"bob"_s, u"example.com"_s));
        QCOMPARE(bob.bytes, QByteArray("ha1:0123abcd"));
        QCOMPARE(store.read(lineSecretKeyId(u"zed"_s, u"example.com"_s)).status,
                 SecureKeyStore::NotFound);

        // The queued UI step: engine, then the (placeholder) main window.
        QTRY_COMPARE_WITH_TIMEOUT(built.count(), 1, 60000);
        QVERIFY(app()->getEngine());
        QTRY_VERIFY_WITH_TIMEOUT(app()->getMainWindow(), 60000);
        QVERIFY(logs.count(QtInfoMsg, u"Starting Core"_s) == 1);
    }

    // The fonts of the resources are registered at start, with the colour emoji family of the
    // system. A colour emoji family that is missing falls back to the one-colour family of the
    // resources, with one warning; it never stops the program.
    void fontsAndTheEmojiFallback() {
        for (const QString &family : {u"Geist"_s, u"Geist Mono"_s, u"Noto Sans"_s, u"Noto Emoji"_s})
            QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family));
        // The fonts are registered in place, over the bytes of the resources: those bytes must
        // stay readable after the start, so that glyphs still load and draw from them.
        for (const QString &family : {u"Geist"_s, u"Noto Sans"_s}) {
            const QRawFont raw = QRawFont::fromFont(QFont(family));
            QVERIFY2(raw.isValid(), qPrintable(family));
            QCOMPARE(raw.familyName(), family);
            const QList<quint32> glyphs = raw.glyphIndexesForString(u"Ag"_s);
            QCOMPARE(glyphs.size(), 2);
            QVERIFY2(glyphs.first() != 0, qPrintable(family));
            QVERIFY2(!raw.pathForGlyph(glyphs.first()).isEmpty(), qPrintable(family));
        }
        LogCapture logs;
        QVERIFY(App::checkEmojiFont(u"Noto Color Emoji"_s));
        QVERIFY(!App::checkEmojiFont(u"Missing Colour Emoji"_s));
        // Qt keeps substitutes in lower case.
        QCOMPARE(QFont::substitutes(u"Missing Colour Emoji"_s), QStringList{u"noto emoji"_s});
        QCOMPARE(logs.count(QtWarningMsg, u"[App]: Colour emoji font \"Missing Colour Emoji\" not found"_s), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"Colour emoji font"_s), 1);
        // Text in the missing family still finds its glyphs in the fallback.
        QCOMPARE(QFontInfo(QFont(u"Missing Colour Emoji"_s)).family(), u"Noto Emoji"_s);
    }

    // Emoji in the text families of the resources are drawn from the colour family, those with
    // a variation selector or a skin tone too, while the family's own characters stay its own.
    void emojiInTextDrawInColour_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("emoji");
        for (const QString &family : {u"Geist"_s, u"Geist Mono"_s, u"Noto Sans"_s}) {
            const QByteArray tag = family.toUtf8();
            QTest::newRow(tag + " face") << family << u"\U0001F600"_s;
            QTest::newRow(tag + " heart and selector") << family << u"\u2764\uFE0F"_s;
            QTest::newRow(tag + " toned thumb") << family << u"\U0001F44D\U0001F3FD"_s;
        }
    }
    void emojiInTextDrawInColour() {
        QFETCH(QString, family);
        QFETCH(QString, emoji);
        const QString text = u"Ab "_s + emoji + u" 12"_s;
        QTextLayout layout(text, QFont(family));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList drawnWith;
        for (const QGlyphRun &run : layout.glyphRuns())
            drawnWith << run.rawFont().familyName();
        // A variation selector draws nothing, from whichever family has it.
        QVERIFY2(drawnWith.contains(family), qPrintable(drawnWith.join(u", "_s)));
        QVERIFY2(drawnWith.contains(u"Noto Color Emoji"_s), qPrintable(drawnWith.join(u", "_s)));
        QVERIFY2(!drawnWith.contains(u"Noto Emoji"_s), qPrintable(drawnWith.join(u", "_s)));
    }

    // The fonts of our own resources are plain OpenType, stored uncompressed: they are
    // registered in place over the resources' bytes, and nothing unpacks them at each start
    // (FreeType would undo a web font's compression each time it opens one).
    void fontsShipAsPlainUncompressedOpenType_data() {
        QTest::addColumn<QString>("path");
        for (const char *weight : {"400", "500", "600", "700"}) {
            for (const char *family : {"sans", "mono"}) {
                const QString path = u":/font/geist-%1-latin-%2-normal.ttf"_s.arg(QLatin1String(family), QLatin1String(weight));
                QTest::newRow(qPrintable(path)) << path;
            }
        }
        QTest::newRow("emoji") << u":/emoji/font/noto-emoji-emoji-400-normal.ttf"_s;
    }
    void fontsShipAsPlainUncompressedOpenType() {
        QFETCH(QString, path);
        const QResource resource(path);
        QVERIFY(resource.isValid());
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        QVERIFY(resource.size() > 4);
        // The sfnt version: TrueType outlines (0x00010000 or "true") or CFF outlines ("OTTO"); a
        // web font starts with "wOF2" or "wOFF".
        const QByteArray version(reinterpret_cast<const char *>(resource.data()), 4);
        QVERIFY2(version == QByteArray("\x00\x01\x00\x00", 4) || version == "true" || version == "OTTO",
                 version.toHex().constData());
    }

    // No web font is left among them.
    void noWebFontInTheResources() {
        for (const QString &folder : {u":/font/"_s, u":/emoji/font/"_s}) {
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QVERIFY2(!path.endsWith(u".woff2"_s) && !path.endsWith(u".woff"_s), qPrintable(path));
            }
        }
    }

    // The translator finds the program's screens in the module's qmldir.
    void translatorKnowsTheScreens() {
        QVERIFY(QFile::exists(DefaultTranslatorCore::ScreensFolder + u"/qmldir"_s));
        const DefaultTranslatorCore translator;
        QVERIFY(translator.knownContexts().contains(u"MainWindow"_s));
        QVERIFY(translator.knownContexts().contains(u"LoginPage"_s));
    }

    // The configured locale drives the formats; clearing it returns to the system's.
    void localeFollowsTheSetting() {
        QSignalSpy changed(app(), &App::localeChanged);
        QVERIFY(changed.isValid());
        inSdk([] { SettingsModel::getInstance()->setConfigLocale(u"fr_FR"_s); });
        QTRY_COMPARE(app()->getLocaleAsString(), u"fr_FR"_s);
        inSdk([] { SettingsModel::getInstance()->setConfigLocale(QString()); });
        QTRY_COMPARE(app()->getLocaleAsString(), QLocale(QLocale::system().name()).name());
        QVERIFY(changed.count() >= 2);
    }

    void cleanupTestCase() {
        stopCoreModel();
        app()->clean();
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppStartUp>(argc, argv);
}

#include "tst_AppStartUp.moc"
