#include "app/App.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "sdk/TestControl.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AppProgram.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

namespace {

QVariantMap device(const QString &id) {
    return {{u"id"_s, id}, {u"display_name"_s, id}};
}

QStringList ids(const QVariantList &devices) {
    QStringList out;
    for (const QVariant &entry : devices)
        out << entry.toMap().value(u"id"_s).toString();
    return out;
}

} // namespace

// The settings model's reactions to the core owner's events, over the real core owner in the
// SDK thread: the model is built by SettingsModel::create() as the start-up job does.
class TestSettingsModelEvents : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    std::shared_ptr<SettingsModel> m_settings;

    bool graphRunning() {
        bool running = false;
        inSdk([&] { running = m_settings->getCaptureGraphRunning(); });
        return running;
    }
    void endCall(const std::shared_ptr<tavrel::Call> &call) {
        inSdk([&] { call->terminate(); });
        QVERIFY(QTest::qWaitFor([&] { return callsNb() == 0; }));
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurusettingsevents"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n",
                               [this] { m_settings = SettingsModel::create(); }));
        QVERIFY(m_settings);
        QCOMPARE(SettingsModel::getInstance(), m_settings);
    }

    // Nothing of the SDK thread may still run into a finished test function.
    void cleanup() { waitSdkIdle(); }

    void cleanupTestCase() {
        std::weak_ptr<SettingsModel> model = m_settings;
        m_settings.reset();
        stopCoreModel();
        App::getInstance()->clean();
        // Released with the SDK thread, as the core owner is.
        QVERIFY(!SettingsModel::getInstance());
        QVERIFY(model.expired());
    }

    // Values are re-announced when the core is On and after a successful remote configuration,
    // which also fixes the account limit again; other states change nothing.
    void coreStatesReannounce_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("reannounced");
        QTest::newRow("core on") << u"global"_s << int(tavrel::GlobalState::On) << true;
        QTest::newRow("core starting") << u"global"_s << int(tavrel::GlobalState::Startup) << false;
        QTest::newRow("configured") << u"configuring"_s << int(tavrel::ConfiguringState::Successful) << true;
        QTest::newRow("configuring failed") << u"configuring"_s << int(tavrel::ConfiguringState::Failed) << false;
        QTest::newRow("configuring skipped") << u"configuring"_s << int(tavrel::ConfiguringState::Skipped) << false;
    }
    void coreStatesReannounce() {
        QFETCH(QString, event);
        QFETCH(int, state);
        QFETCH(bool, reannounced);
        QStringList seen;
        int maxAccount = -1;
        inSdk([&] {
            // Events of the core still queued (its start) are delivered first, unobserved.
            m_core->iterate();
            m_core->getConfig()->setInt("ui", "max_account", 0);
            QObject context;
            connect(m_settings.get(), &SettingsModel::privacyModeChanged, &context, [&] { seen << u"privacy"_s; });
            connect(m_settings.get(), &SettingsModel::themeAboutPictureUrlChanged, &context, [&] { seen << u"theme"_s; });
            if (event == u"global"_s) {
                emit m_model->globalStateChanged(m_core, tavrel::GlobalState(state), std::string());
            } else {
                tavrel::TestControl::injectConfiguringStatus(m_core, tavrel::ConfiguringState(state), std::string());
                m_core->iterate();
            }
            maxAccount = m_core->getConfig()->getInt("ui", "max_account", -1);
            m_core->getConfig()->setInt("ui", "max_account", 1);
        });
        // The first and the last of the re-announced values, once each.
        QCOMPARE(seen, reannounced ? QStringList({u"privacy"_s, u"theme"_s}) : QStringList());
        if (event == u"configuring"_s)
            QCOMPARE(maxAccount, reannounced ? 1 : 0);
    }

    // A new default account changes the effective meetings switch: listeners read it again.
    void defaultAccountChangeReannouncesMeetings() {
        int meetings = 0;
        std::shared_ptr<tavrel::Account> account;
        inSdk([&] {
            QObject context;
            connect(m_settings.get(), &SettingsModel::disableMeetingsFeatureChanged, &context, [&] { ++meetings; });
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:carol@example.com"));
            account = m_core->createAccount(params);
            QCOMPARE(m_core->addAccount(account), 0);
            m_core->setDefaultAccount(account);
            m_core->iterate();
        });
        QCOMPARE(meetings, 1);
        inSdk([&] { m_core->removeAccount(account); });
    }

    // The microphone test gives way to a call and comes back when the last call ends; the
    // screen's reference is kept meanwhile.
    void callsSuspendTheMicrophoneTest() {
        inSdk([&] { m_settings->accessCallSettings(); });
        QVERIFY(graphRunning());
        CrossThreadSpy running(m_settings.get(), &SettingsModel::captureGraphRunningChanged);
        QVERIFY(running.isValid());

        auto call = connectedCall("bob");
        QVERIFY(call);
        QCOMPARE(stateOf(call), State::StreamsRunning);
        QTRY_VERIFY(!graphRunning());
        int references = -1;
        inSdk([&] { references = m_settings->captureGraphReferences(); });
        QCOMPARE(references, 1);

        endCall(call);
        QTRY_VERIFY(graphRunning());
        QTRY_VERIFY(!running.isEmpty());
        QCOMPARE(running.last().at(0).toBool(), true);
        inSdk([&] { m_settings->closeCallSettings(); });
        QVERIFY(!graphRunning());
    }

    // The SDK's device-list event re-publishes the lists (with the gains); its device event
    // re-publishes the chosen devices.
    void audioDeviceEventsRepublish() {
        CrossThreadSpy captures(m_settings.get(), &SettingsModel::captureDevicesChanged);
        CrossThreadSpy gains(m_settings.get(), &SettingsModel::captureGainChanged);
        LogCapture logs;
        inSdk([&] {
            tavrel::TestControl::plugSoundCard(m_core, "USB Mic", tavrel::SoundCard::Record);
            m_core->reloadSoundDevices();
        });
        QTRY_VERIFY(!captures.isEmpty() && ids(captures.last().at(0).toList()).contains(u"Sim: USB Mic"_s));
        QTRY_VERIFY(!gains.isEmpty());
        QVERIFY(logs.count(QtInfoMsg, u"[SettingsModel]: audio device list updated"_s) >= 1);

        CrossThreadSpy capture(m_settings.get(), &SettingsModel::captureDeviceChanged);
        QString before;
        inSdk([&] {
            before = m_settings->getCaptureDevice().value(u"id"_s).toString();
            m_settings->setCaptureDevice(device(u"Sim: USB Mic"_s));
        });
        QTRY_VERIFY(!capture.isEmpty() && capture.last().at(0).toMap().value(u"id"_s) == u"Sim: USB Mic"_s);
        QVERIFY(logs.count(QtInfoMsg, u"[SettingsModel]: audio device changed"_s) >= 1);

        inSdk([&] {
            m_settings->setCaptureDevice(device(before));
            tavrel::TestControl::unplugSoundCard(m_core, "Sim: USB Mic");
            m_core->reloadSoundDevices();
        });
        QTRY_VERIFY(!ids(captures.last().at(0).toList()).contains(u"Sim: USB Mic"_s));
    }

    // A new retention limit sweeps the history once, right after its change signal: a log
    // older than the limit is gone when the setter returns.
    void retentionChangeSweepsOnce() {
        inSdk([&] { QVERIFY(m_settings->setCallHistoryRetentionDays(0)); });
        auto call = connectedCall("dave");
        QVERIFY(call);
        std::string id;
        inSdk([&] { id = call->getCallLog()->getCallId(); });
        endCall(call);
        QTRY_VERIFY(inHistory(id));
        inSdk([&] {
            QVERIFY(tavrel::TestControl::setCallLogStartDate(m_core, id, QDateTime::currentSecsSinceEpoch() - 10 * 86400));
        });

        QStringList order;
        bool ok = false;
        bool goneAtReturn = false;
        inSdk([&] {
            QObject context;
            connect(m_settings.get(), &SettingsModel::callHistoryRetentionDaysChanged, &context,
                    [&](int days) { order << u"retention %1"_s.arg(days); });
            connect(m_model.get(), &CoreModel::callHistoryPruned, &context, [&] { order << u"pruned"_s; });
            ok = m_settings->setCallHistoryRetentionDays(7);
            bool found = false;
            for (const auto &log : m_core->getCallLogs())
                found = found || log->getCallId() == id;
            goneAtReturn = !found;
            // The same limit again writes and sweeps nothing.
            QVERIFY(m_settings->setCallHistoryRetentionDays(7));
        });
        QVERIFY(ok);
        QVERIFY(goneAtReturn);
        QCOMPARE(order, QStringList({u"retention 7"_s, u"pruned"_s}));
        inSdk([&] { QVERIFY(m_settings->setCallHistoryRetentionDays(0)); });
    }

    // Nothing is uploaded: the refusal goes out at once through the core owner's report.
    void sendLogsReportsNotDelivered() {
        int reports = 0;
        tavrel::LogCollectionUploadState state = tavrel::LogCollectionUploadState::InProgress;
        std::string info;
        bool sameCore = false;
        inSdk([&] {
            QObject context;
            connect(m_model.get(), &CoreModel::logCollectionUploadStateChanged, &context,
                    [&](const std::shared_ptr<tavrel::Core> &core, tavrel::LogCollectionUploadState s,
                        const std::string &text) {
                        ++reports;
                        state = s;
                        info = text;
                        sameCore = core == m_core;
                    });
            m_settings->sendLogs();
        });
        QCOMPARE(reports, 1);
        QCOMPARE(state, tavrel::LogCollectionUploadState::NotDelivered);
        QCOMPARE(QString::fromStdString(info), u"Encrypted log export is unavailable. View the redacted logs locally."_s);
        QVERIFY(sameCore);
    }

    // The list is found by its name among the core's lists; an unknown or empty name finds none.
    void cardDAVListForNewFriends() {
        std::string stored;
        std::string cleared = "unset";
        bool foundByName = false;
        bool unknownFindsNone = false;
        bool emptyFindsNone = false;
        inSdk([&] {
            auto book = m_core->createFriendList();
            book->setDisplayName("Team book");
            m_core->addFriendList(book);
            SettingsModel::setCardDAVListForNewFriends("Team book");
            stored = m_core->getConfig()->getString("ui", "friend_list_to_store_newly_created_contacts", "");
            foundByName = SettingsModel::getCardDAVListForNewFriends() == book;
            SettingsModel::setCardDAVListForNewFriends("Other book");
            unknownFindsNone = SettingsModel::getCardDAVListForNewFriends() == nullptr;
            SettingsModel::setCardDAVListForNewFriends("");
            cleared = m_core->getConfig()->getString("ui", "friend_list_to_store_newly_created_contacts", "x");
            emptyFindsNone = SettingsModel::getCardDAVListForNewFriends() == nullptr;
            m_core->removeFriendList(book);
        });
        QCOMPARE(stored, std::string("Team book"));
        QVERIFY(foundByName);
        QVERIFY(unknownFindsNone);
        QCOMPARE(cleared, std::string());
        QVERIFY(emptyFindsNone);
    }

    // Under do-not-disturb, placing a call turns the call tones on and the end of the last call
    // turns them off, both through the settings model: its signal is what keeps the GUI mirror
    // in step, so a change made on the core alone would be written back stale by the next save.
    void callTonesChangeThroughTheModel() {
        QObject receiver;
        QList<bool> seen;
        connect(m_settings.get(), &SettingsModel::callToneIndicationsEnabledChanged, &receiver,
                [&seen](bool on) { seen << on; }, Qt::QueuedConnection);
        inSdk([&] {
            m_core->enableCallToneIndications(false);
            m_core->getConfig()->setInt("ui", "do_not_disturb", 1);
            auto party = tavrel::TestControl::party(m_core, "carol", "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            party->setScript(script);
        });
        QVERIFY(inSdk([] { return ToolModel::createCall(u"sip:carol@example.com"_s); }));
        QTRY_COMPARE(seen, QList<bool>{true});
        QVERIFY(inSdk([&] { return m_core->callToneIndicationsEnabled(); }));
        const auto call = inSdk([&] { return m_core->getCalls().back(); });
        endCall(call);
        // The core's report of an ended call with none left, as the owner hears it.
        inSdk([&] { m_model->onCallStateChanged(m_core, call, State::End, std::string()); });
        QTRY_COMPARE(seen, (QList<bool>{true, false}));
        QVERIFY(!inSdk([&] { return m_core->callToneIndicationsEnabled(); }));
        inSdk([&] { m_core->getConfig()->setInt("ui", "do_not_disturb", 0); });
        // Nothing of the SDK thread may still write into `seen` once it is gone.
        inSdk([] {});
        QCoreApplication::processEvents();
    }

    // The connections go with the model: a model destroyed before the core owner is not called.
    // The live model hears each event once; the freed one not at all (a call into it would also
    // be a use after free, which the sanitizer reports).
    void destroyedModelIsNotCalled() {
        LogCapture logs;
        int liveMeetings = 0;
        int extraMeetings = 0;
        inSdk([&] {
            auto extra = std::make_unique<SettingsModel>(m_core);
            connect(extra.get(), &SettingsModel::disableMeetingsFeatureChanged, m_model.get(),
                    [&] { ++extraMeetings; }, Qt::DirectConnection);
            const auto live = connect(m_settings.get(), &SettingsModel::disableMeetingsFeatureChanged, m_model.get(),
                                      [&] { ++liveMeetings; }, Qt::DirectConnection);
            extra.reset();
            emit m_model->defaultAccountChanged(m_core, nullptr);
            emit m_model->globalStateChanged(m_core, tavrel::GlobalState::On, std::string());
            emit m_model->lastCallEnded();
            emit m_model->audioDevicesListUpdated(m_core);
            disconnect(live);
        });
        QCOMPARE(liveMeetings, 2); // the default account, then the core On
        QCOMPARE(extraMeetings, 0);
        QCOMPARE(logs.count(QtInfoMsg, u"audio device list updated"_s), 1);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestSettingsModelEvents>(argc, argv);
}

#include "tst_SettingsModelEvents.moc"
