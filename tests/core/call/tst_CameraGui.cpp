#include "app/App.h"
#include "core/call/CameraGui.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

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
        QVERIFY(startCoreModel(u"rurucamera"_s, "[ui]\nrc_version=10\n"));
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
    App app(argc, argv);
    TestCameraGui test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CameraGui.moc"
