#include "app/App.h"
#include "core/call/CameraGui.h"
#include "core/conference/ParticipantDeviceCore.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/media/SoundPlayerCore.h"
#include "core/media/SoundPlayerGui.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/Address.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/Player.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// The video item in a real window under the X server: the empty-renderer path while the SDK
// offers no video, and the counted preview of the SDK core.
class TestCameraGui : public QObject, private CoreModelFixture {
    Q_OBJECT

    bool previewEnabled() {
        return inSdk([&] { return m_core->videoPreviewEnabled(); });
    }

private slots:
    void initTestCase() {
        // The account makes alice's device a local one; it never registers.
        QVERIFY(startCoreModel(u"rurucamera"_s, "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                                                "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=0\n"
                                                "[ui]\nrc_version=10\n"));
    }
    void cleanupTestCase() { stopCoreModel(); }

    // Without an SDK renderer the item is not ready, logs the fallback with its location and
    // asks to be replaced.
    void dummyRenderer() {
        QQuickWindow window;
        window.resize(200, 200);
        LogCapture logs;
        auto *item = new CameraGui(window.contentItem());
        item->setSize(QSizeF(100, 100));
        item->setQmlName(u"tile"_s);
        QCOMPARE(item->getSourceLocation(), CameraGui::None);
        QSignalSpy request(item, &CameraGui::requestNewRenderer);
        QSignalSpy ready(item, &CameraGui::isReadyChanged);
        QVERIFY(request.isValid());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(request.wait(10000));
        QVERIFY(!item->getIsReady());
        QCOMPARE(ready.count(), 0); // it never was ready
        QVERIFY(logs.count(QtInfoMsg, u"(tile) Setting Camera to Dummy, -1"_s) >= 1);
        QVERIFY(logs.count(QtInfoMsg, u"CreateRenderer"_s) >= 1);
    }

    // The simulated engine draws the preview as its test pattern: the item becomes ready and
    // shows the colour bars upright (white at the left, blue near the right).
    void patternPreview() {
        QQuickWindow window;
        window.resize(320, 180);
        auto *item = new CameraGui(window.contentItem());
        item->setSize(QSizeF(320, 180));
        item->setQmlName(u"P"_s);
        item->setIsPreview(true);
        QSignalSpy request(item, &CameraGui::requestNewRenderer);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(item->getIsReady(), 10000);
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = window.grabWindow(), frame.pixelColor(20, 90) == QColor(Qt::white)), 10000);
        QCOMPARE(frame.pixelColor(6 * 40 + 20, 90), QColor(Qt::blue));
        QCOMPARE(frame.pixelColor(1 * 40 + 20, 90), QColor(Qt::yellow));
        // Upright: the name band is at the top, over the red bar.
        QCOMPARE(frame.pixelColor(200, 10), QColor(Qt::black));
        QCOMPARE(frame.pixelColor(200, 60), QColor(Qt::red));
        QCOMPARE(request.count(), 0);
        delete item;
    }

    // A source that never renders is asked again after 1 s, then twice as long per failure
    // before, up to 30 s; the fallback is logged only for the first failure of a tile.
    void retryBackOff_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("delay");
        QTest::newRow("first") << 0 << 1000;
        QTest::newRow("second") << 1 << 2000;
        QTest::newRow("third") << 2 << 4000;
        QTest::newRow("fifth") << 4 << 16000;
        QTest::newRow("ceiling") << 5 << 30000;
        QTest::newRow("far past") << 40 << 30000;
        QTest::newRow("negative") << -3 << 1000;
    }
    void retryBackOff() {
        QFETCH(int, failures);
        QFETCH(int, delay);
        QCOMPARE(CameraGui::retryDelayMs(failures), delay);
    }
    void retryWaitsLonger() {
        QQuickWindow window;
        window.resize(200, 200);
        LogCapture logs;
        auto *item = new CameraGui(window.contentItem());
        item->setSize(QSizeF(100, 100));
        item->setQmlName(u"G_3"_s);
        item->setFailedAttempts(2);
        QSignalSpy request(item, &CameraGui::requestNewRenderer);
        QElapsedTimer clock;
        clock.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(request.wait(20000));
        // 4 s on a coarse timer (which may fire up to 5 % early); the first wait is 1 s.
        QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(logs.count(QtInfoMsg, u"Setting Camera to Dummy"_s), 0);
        delete item;
    }

    void locations() {
        auto *item = new CameraGui();
        QCOMPARE(item->getSourceLocation(), CameraGui::None);
        item->setCallGui(nullptr); // unchanged: nothing happens
        QCOMPARE(item->getSourceLocation(), CameraGui::None);
        LogCapture logs;
        item->setQmlName(u"x"_s);
        item->setQmlName(u"x"_s);
        QCOMPARE(logs.lines().size(), 0);
        delete item;
    }

    // Which source the item draws from: a player wins over the preview, the preview over a
    // device; a remote device gives its own video, the local one the preview. Each move hands
    // the renderer to the new source in the SDK thread; a destroyed handle unbinds itself.
    void sourceChoice() {
        LogCapture logs;
        // A device is local when it carries one of the accounts' identities.
        const auto device = [&](const char *uri) {
            return inSdk([&] {
                return ParticipantDeviceCore::create(tavrel::ParticipantDevice::create(tavrel::Address::parse(uri)));
            });
        };
        const auto remote = device("sip:bob@example.org");
        const auto local = device("sip:alice@example.org");
        QVERIFY(!remote->isLocal());
        QVERIFY(local->isLocal());
        const auto player = SoundPlayerCore::create();
        // The model is seen before its first rebuilt signal is delivered: wait for the signal, or it
        // arrives after the player is bound and hands the renderer over once more.
        QSignalSpy firstBuild(player.data(), &SoundPlayerCore::modelRebuilt);
        QTRY_COMPARE(firstBuild.count(), 1);
        QVERIFY(player->getModel());
        auto *item = new CameraGui();
        item->setQmlName(u"tile"_s);
        QSignalSpy deviceChanged(item, &CameraGui::participantDeviceGuiChanged);
        QSignalSpy playerChanged(item, &CameraGui::playerGuiChanged);

        auto *remoteHandle = new ParticipantDeviceGui(remote);
        item->setParticipantDeviceGui(remoteHandle);
        item->setParticipantDeviceGui(remoteHandle); // unchanged: nothing happens
        QCOMPARE(deviceChanged.count(), 1);
        QCOMPARE(item->getSourceLocation(), CameraGui::ParticipantDevice);
        QTRY_COMPARE(logs.count(QtInfoMsg, u") Camera to ParticipantDevice"_s), 1);
        item->setIsPreview(true);
        QCOMPARE(item->getSourceLocation(), CameraGui::CorePreview);
        item->setIsPreview(false);
        QCOMPARE(item->getSourceLocation(), CameraGui::ParticipantDevice);

        auto *playerHandle = new SoundPlayerGui(player);
        item->setPlayerGui(playerHandle);
        QCOMPARE(playerChanged.count(), 1);
        QCOMPARE(item->getSourceLocation(), CameraGui::Player);
        item->setIsPreview(true);
        QCOMPARE(item->getSourceLocation(), CameraGui::Player); // the player wins
        QTRY_COMPARE(logs.count(QtInfoMsg, u") Camera to SoundPlayer"_s), 1);
        // A rebuilt player model gets the renderer again, only while the player is the source.
        emit player->modelRebuilt();
        QTRY_COMPARE(logs.count(QtInfoMsg, u") Camera to SoundPlayer"_s), 2);
        delete playerHandle; // a destroyed player leaves no source
        QCOMPARE(item->getSourceLocation(), CameraGui::None);
        QCOMPARE(item->getPlayerGui(), nullptr);
        emit player->modelRebuilt();
        item->setIsPreview(false);
        QCOMPARE(item->getSourceLocation(), CameraGui::ParticipantDevice);

        auto *localHandle = new ParticipantDeviceGui(local);
        item->setParticipantDeviceGui(localHandle);
        QCOMPARE(item->getSourceLocation(), CameraGui::CorePreview); // our own device: the preview
        item->setParticipantDeviceGui(remoteHandle);
        QCOMPARE(item->getSourceLocation(), CameraGui::ParticipantDevice);
        delete remoteHandle; // a destroyed device: the rules run again
        QCOMPARE(item->getParticipantDeviceGui(), nullptr);
        QCOMPARE(item->getSourceLocation(), CameraGui::CorePreview);
        QCOMPARE(logs.count(QtInfoMsg, u") Camera to SoundPlayer"_s), 2);
        delete localHandle;
        delete item;
    }

    // One item leaving the preview does not turn it off while another still shows it.
    void previewIsCounted() {
        QVERIFY(!previewEnabled());
        auto *first = new CameraGui();
        auto *second = new CameraGui();
        first->setIsPreview(true);
        QVERIFY(previewEnabled());
        QCOMPARE(first->getSourceLocation(), CameraGui::CorePreview);
        second->setIsPreview(true);
        QCOMPARE(CameraGui::previewUsers(), 2);
        delete first;
        QVERIFY(previewEnabled());
        QCOMPARE(CameraGui::previewUsers(), 1);
        second->setIsPreview(false);
        QVERIFY(!previewEnabled());
        QCOMPARE(second->getSourceLocation(), CameraGui::CorePreview); // nothing else bound
        second->setIsPreview(true);
        QVERIFY(previewEnabled());
        delete second;
        QVERIFY(!previewEnabled());
        QCOMPARE(CameraGui::previewUsers(), 0);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCameraGui>(argc, argv);
}

#include "tst_CameraGui.moc"
