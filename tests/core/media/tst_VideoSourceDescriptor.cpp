#include "app/App.h"
#include "core/media/VideoSourceDescriptorCore.h"
#include "core/media/VideoSourceDescriptorGui.h"
#include "model/media/VideoSourceDescriptorModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/Factory.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using Type = tavrel::VideoSourceScreenSharingType;

// The screen-sharing source triple on the real SDK thread: what QML writes reaches the SDK
// descriptor as its handle and comes back as one consistent choice.
class TestVideoSourceDescriptor : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startCoreModel(u"rurusource"_s, "[ui]\nrc_version=10\n")); }
    void cleanupTestCase() { stopCoreModel(); }
    void cleanup() { waitSdkIdle(); }

    // A screen, then a window, from a core without source: each write ends with one of the
    // two set and the other cleared, and the SDK descriptor carries the handle.
    void screenThenWindow() {
        const auto core = inSdk([] { return VideoSourceDescriptorCore::create(nullptr); });
        QCOMPARE(core->getScreenSharingIndex(), -1);
        QCOMPARE(core->getWindowId(), 0u);
        QSignalSpy windows(core.data(), &VideoSourceDescriptorCore::windowIdChanged);
        QSignalSpy screens(core.data(), &VideoSourceDescriptorCore::screenIndexChanged);
        core->setProperty("screenSharingIndex", 1);
        QCOMPARE(core->getScreenSharingIndex(), -1); // a request: shown once the model answers
        QTRY_COMPARE(core->getScreenSharingIndex(), 1);
        QCOMPARE(core->getWindowId(), 0u);
        QCOMPARE(windows.count(), 2); // the handle 1 read back as a window id, then cleared
        QCOMPARE(screens.count(), 1);
        const auto model = core->getModel();
        inSdk([&] {
            QVERIFY(model->isScreenSharing());
            QCOMPARE(model->getVideoSourceDescriptor()->getScreenSharingType(), Type::Display);
            QCOMPARE(model->getScreenSharing(), reinterpret_cast<void *>(1));
        });

        const quint64 window = 0x3a00007ull;
        core->setProperty("windowId", QVariant::fromValue<qulonglong>(window));
        QTRY_COMPARE(core->getWindowId(), window);
        QCOMPARE(core->getScreenSharingIndex(), -1);
        QCOMPARE(screens.count(), 2);
        inSdk([&] {
            QCOMPARE(model->getVideoSourceDescriptor()->getScreenSharingType(), Type::Window);
            QCOMPARE(model->getWindowId(), window);
            QCOMPARE(model->getScreenSharingIndex(), -1);
        });
        // The same window again is no change for the SDK.
        QSignalSpy changed(model.get(), &VideoSourceDescriptorModel::videoDescriptorChanged);
        inSdk([&] { model->setWindowId(window); });
        QCOMPARE(changed.count(), 0);

        // Screen 0 travels as the null handle and reads back as screen 0.
        core->setProperty("screenSharingIndex", 0);
        QTRY_COMPARE(core->getScreenSharingIndex(), 0);
        QCOMPARE(core->getWindowId(), 0u);
        QVERIFY(inSdk([&] { return model->getScreenSharing() == nullptr; }));
        auto *handle = new VideoSourceDescriptorGui(core);
        QCOMPARE(handle->getCore(), core.data());
        delete handle;
    }

    // A descriptor copied from a call that shares screen 2 gives a core that shows screen 2;
    // one without sharing shows none.
    void fromExistingDescriptor_data() {
        QTest::addColumn<int>("type"); // -1: a fresh descriptor
        QTest::addColumn<qulonglong>("handle");
        QTest::addColumn<int>("index");
        QTest::newRow("screen 2") << int(Type::Display) << qulonglong(2) << 2;
        QTest::newRow("window") << int(Type::Window) << qulonglong(0x1200001) << -1;
        QTest::newRow("fresh") << -1 << qulonglong(0) << -1;
    }
    void fromExistingDescriptor() {
        QFETCH(int, type);
        QFETCH(qulonglong, handle);
        QFETCH(int, index);
        const auto core = inSdk([&] {
            auto descriptor = tavrel::Factory::get()->createVideoSourceDescriptor();
            if (type >= 0)
                descriptor->setScreenSharing(Type(type), reinterpret_cast<void *>(uintptr_t(handle)));
            return VideoSourceDescriptorCore::create(descriptor);
        });
        QCOMPARE(core->getScreenSharingIndex(), index);
        QCOMPARE(core->getWindowId(), handle);
        QCOMPARE(inSdk([&] { return core->getModel()->isScreenSharing(); }), type >= 0);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestVideoSourceDescriptor>(argc, argv);
}

#include "tst_VideoSourceDescriptor.moc"
