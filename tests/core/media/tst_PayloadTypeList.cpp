#include "app/App.h"
#include "core/media/PayloadTypeCore.h"
#include "core/media/PayloadTypeGui.h"
#include "core/media/PayloadTypeList.h"
#include "core/media/PayloadTypeProxy.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// The codec list over the real SDK thread and the simulated engine's audio codecs.
class TestPayloadTypeList : public QObject, private CoreModelFixture {
    Q_OBJECT

    static QSharedPointer<PayloadTypeCore> coreAt(QAbstractItemModel *model, int row) {
        auto *gui = model->data(model->index(row, 0), Qt::DisplayRole).value<PayloadTypeGui *>();
        if (!gui)
            return {};
        auto *core = gui->getCore();
        const auto list = qobject_cast<PayloadTypeList *>(model);
        QSharedPointer<PayloadTypeCore> shared = list ? list->getAt(row).objectCast<PayloadTypeCore>() : nullptr;
        delete gui;
        return shared ? shared : QSharedPointer<PayloadTypeCore>(core, [](PayloadTypeCore *) {});
    }
    static QSharedPointer<PayloadTypeCore> byMime(QAbstractItemModel *model, const QString &mime) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (const auto core = coreAt(model, row); core && core->getMimeType() == mime)
                return core;
        return {};
    }
    bool sdkEnabled(const QString &mime) {
        return inSdk([&] {
            for (const auto &codec : m_core->getAudioPayloadTypes())
                if (QString::fromStdString(codec->getMimeType()) == mime)
                    return codec->enabled();
            return false;
        });
    }

private slots:
    void initTestCase() { QVERIFY(startCoreModel(u"rurucodecs"_s, "[ui]\nrc_version=10\n")); }
    void cleanupTestCase() { stopCoreModel(); }
    // Lists, their cores and the cores' models go by deleteLater in both threads: let them.
    void cleanup() {
        for (int round = 0; round < 3; ++round) {
            waitSdkIdle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Audio rows first in the SDK's order, with their facts; no video or text rows here.
    void listOrder() {
        auto list = PayloadTypeList::create();
        // No model tester: it reads the display role, whose value is a handle that only a QML
        // engine collects, and it wants that role to read as text.
        QTRY_COMPARE(list->rowCount(), 4);
        QStringList mimes;
        for (int row = 0; row < list->rowCount(); ++row) {
            const auto core = coreAt(list.data(), row);
            QCOMPARE(core->getFamily(), PayloadTypeCore::Family::Audio);
            QVERIFY(!core->isDownloadable());
            mimes << core->getMimeType();
        }
        const QStringList sdkOrder = inSdk([&] {
            QStringList order;
            for (const auto &codec : m_core->getAudioPayloadTypes())
                order << QString::fromStdString(codec->getMimeType());
            return order;
        });
        QCOMPARE(mimes, sdkOrder);
        QCOMPARE(mimes.size(), 4);
        const auto opus = coreAt(list.data(), int(mimes.indexOf(u"opus"_s)));
        QCOMPARE(opus->getClockRate(), 48000);
        QCOMPARE(opus->getRecvFmtp(), u"useinbandfec=1"_s);
        QVERIFY(!opus->getEncoderDescription().isEmpty());
        QVERIFY(!list->data(list->index(0, 0), 1).isValid());
        QVERIFY(!list->data(list->index(4, 0), Qt::DisplayRole).isValid());
    }

    // The filter type is a mask: 0 shows every row, each flag group that is set narrows.
    void mask_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("rows");
        QTest::newRow("all") << 0 << 4;
        QTest::newRow("audio") << int(PayloadTypeProxy::Audio) << 4;
        QTest::newRow("audio not downloadable") << int(PayloadTypeProxy::Audio | PayloadTypeProxy::NotDownloadable) << 4;
        QTest::newRow("video downloadable") << int(PayloadTypeProxy::Video | PayloadTypeProxy::Downloadable) << 0;
        QTest::newRow("video") << int(PayloadTypeProxy::Video) << 0;
        QTest::newRow("downloadable") << int(PayloadTypeProxy::Downloadable) << 0;
        QTest::newRow("not downloadable") << int(PayloadTypeProxy::NotDownloadable) << 4;
        QTest::newRow("audio or video") << int(PayloadTypeProxy::Audio | PayloadTypeProxy::Video) << 4;
    }
    void mask() {
        QFETCH(int, filter);
        QFETCH(int, rows);
        PayloadTypeProxy proxy;
        QTRY_COMPARE(proxy.getList()->rowCount(), 4);
        proxy.setFilterType(filter);
        QCOMPARE(proxy.rowCount(), rows);
    }

    // A choice reaches the SDK core only on save; saving again sends the same value, which
    // the model ignores; writing back the old value before saving changes nothing in the SDK.
    void saveAndResave() {
        auto list = PayloadTypeList::create();
        QTRY_COMPARE(list->rowCount(), 4);
        const auto opus = byMime(list.data(), u"opus"_s);
        QVERIFY(opus);
        const bool before = sdkEnabled(u"opus"_s);
        QCOMPARE(opus->getEnabled(), before);
        QSignalSpy changed(opus.data(), &PayloadTypeCore::changed);
        QSignalSpy enabled(opus.data(), &PayloadTypeCore::enabledChanged);
        emit opus->setEnabled(before); // the current value: nothing
        QCOMPARE(changed.count(), 0);
        QVERIFY(!opus->isChanged());
        emit opus->setEnabled(!before);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sdkEnabled(u"opus"_s), before); // not saved yet
        opus->save();
        waitSdkIdle();
        QCOMPARE(sdkEnabled(u"opus"_s), !before);
        QCOMPARE(enabled.count(), 0); // already shown
        opus->save();
        waitSdkIdle();
        QCOMPARE(sdkEnabled(u"opus"_s), !before);

        const auto pcmu = byMime(list.data(), u"PCMU"_s);
        QVERIFY(pcmu);
        const bool pcmuBefore = sdkEnabled(u"PCMU"_s);
        emit pcmu->setEnabled(!pcmuBefore);
        emit pcmu->setEnabled(pcmuBefore);
        QVERIFY(pcmu->isChanged());
        pcmu->save();
        waitSdkIdle();
        QCOMPARE(sdkEnabled(u"PCMU"_s), pcmuBefore);
        // A core QML makes has nothing to save.
        PayloadTypeCore standalone;
        emit standalone.setEnabled(true);
        standalone.save();
        QVERIFY(!standalone.isChanged());
    }

    // Only an applied configuration (status 0) rebuilds the list.
    void rebuiltOnAppliedConfiguration() {
        auto list = PayloadTypeList::create();
        QTRY_COMPARE(list->rowCount(), 4);
        waitSdkIdle();
        QSignalSpy resets(list.data(), &QAbstractItemModel::modelReset);
        inSdk([&] { tavrel::TestControl::injectConfiguringStatus(m_core, tavrel::ConfiguringState::Failed, "no"); });
        waitSdkIdle();
        QCOMPARE(resets.count(), 0);
        inSdk([&] { tavrel::TestControl::injectConfiguringStatus(m_core, tavrel::ConfiguringState::Successful, ""); });
        QTRY_COMPARE(resets.count(), 1);
        QCOMPARE(list->rowCount(), 4);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestPayloadTypeList>(argc, argv);
}

#include "tst_PayloadTypeList.moc"
