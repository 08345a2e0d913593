#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/media/VideoSourceDescriptorCore.h"
#include "core/media/VideoSourceDescriptorGui.h"
#include "model/media/VideoSourceDescriptorModel.h"
#include "model/call/LocalCallEnds.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "model/voicemail/Service.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AppProgram.h"

#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QtEndian>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

// A stand-in for the call window: the information popups it was asked to show.
class PopupWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant call MEMBER m_call)
    Q_PROPERTY(bool callTerminatedByUser MEMBER m_terminatedByUser)

public:
    Q_INVOKABLE void showInformationPopup(const QVariant &title, const QVariant &message, const QVariant &success) {
        popups << u"%1|%2|%3"_s.arg(title.toString(), message.toString()).arg(success.toBool());
    }
    QStringList popups;
    QVariant m_call;
    bool m_terminatedByUser = false;
};

// Every call path of the SDK seen through the call cores the list makes, and the list's rules:
// the current call, the lifecycle signals once per Call-ID, the rows and the merge.
class TestCallList : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<CallList> m_list;
    PopupWindow m_window;
    // The states each core showed, recorded from the moment its row appeared.
    QHash<CallCore *, QList<int>> m_states;
    QStringList m_lifecycle;
    QList<bool> m_currentBeforeInsert;
    std::unique_ptr<LogCapture> m_logs;

    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user, OnInvite onInvite, int code = 486) {
        return inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = onInvite;
            script.refuseCode = code;
            // A refusal waits a little, so that the call is seen as a row before it goes.
            if (onInvite == OnInvite::Refuse)
                script.delayMs = 400;
            p->setScript(script);
            return p;
        });
    }
    void dial(const std::string &user) {
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.com", false)); });
    }
    QSharedPointer<CallCore> row(int i) const {
        const auto rows = m_list->getSharedList<CallCore>();
        return i < rows.size() ? rows.at(i) : nullptr;
    }
    void endAll() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(m_list->rowCount(), 0);
        QTRY_COMPARE(callsNb(), 0);
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurucalllist"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_list = CallList::create();
        App::getInstance()->setCallList(m_list);
        App::getInstance()->setCallsWindow(&m_window);
        // Warnings only: every read of a row gives a new handle, which its text and equality
        // rules cannot fit; its structural findings are checked after each test.
        new QAbstractItemModelTester(m_list.data(), QAbstractItemModelTester::FailureReportingMode::Warning, m_list.data());
        connect(m_list.data(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int i = first; i <= last; ++i) {
                const auto core = row(i);
                m_currentBeforeInsert << (m_list->getCurrentCallCore() == core);
                CallCore *raw = core.data();
                m_states[raw] << int(core->getState()); // the state the core was made with
                connect(raw, &CallCore::stateChanged, this, [this, raw](State s) { m_states[raw] << int(s); });
            }
        });
        connect(m_list.data(), &CallList::callEnded, this, [this](const QString &id) { m_lifecycle << u"ended "_s + id; });
        connect(m_list.data(), &CallList::manualCallEnded, this,
                [this](const QString &id) { m_lifecycle << u"manual "_s + id; });
        connect(m_list.data(), &CallList::callStarting, this, [this]() { m_lifecycle << u"starting"_s; });
    }
    void cleanupTestCase() {
        App::getInstance()->setCallsWindow(nullptr);
        App::getInstance()->setCallList(nullptr);
        m_list.reset();
        stopCoreModel();
    }
    void init() {
        m_logs = std::make_unique<LogCapture>();
        m_states.clear();
        m_lifecycle.clear();
        m_currentBeforeInsert.clear();
        m_window.popups.clear();
    }

    void cleanup() {
        QStringList faults;
        for (const QString &line : m_logs->lines())
            if (line.contains(u"FAIL!"_s) && !line.contains(u"canConvert<QString>"_s) && !line.contains(u"Compared values"_s))
                faults << line;
        m_logs.reset();
        QCOMPARE(faults, QStringList());
    }

    void emptyList() {
        QCOMPARE(m_list->rowCount(), 0);
        QVERIFY(!m_list->getHaveCall());
        QCOMPARE(m_list->getCurrentCall(), nullptr);
        QVERIFY(!m_list->data(m_list->index(0, 0), 0).isValid());
        QCOMPARE(m_list->findCallByCallId(QString()), nullptr);
    }

    // Each path of the SDK as the call core shows it: the states in order, the error text,
    // the direction, the call-log status and the lifecycle signals.
    void callPaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("dir");
        QTest::addColumn<bool>("manual");
        QTest::newRow("outgoing answered") << u"answered"_s << QList<int>{3, 4, 5, 7, 8, 14, 19} << QString() << 0 << true;
        QTest::newRow("outgoing busy") << u"busy"_s << QList<int>{3, 4, 5, 13, 19} << u"Busy"_s << 0 << true;
        QTest::newRow("outgoing declined") << u"declined"_s << QList<int>{3, 4, 5, 13, 19} << u"Rejected"_s << 0 << true;
        QTest::newRow("outgoing no answer") << u"noanswer"_s << QList<int>{3, 4, 5, 13, 19} << u"No answer"_s << 0 << true;
        QTest::newRow("incoming accepted") << u"accepted"_s << QList<int>{1, 7, 8, 14, 19} << QString() << 1 << false;
        QTest::newRow("incoming declined") << u"rejected"_s << QList<int>{1, 14, 19} << u"Rejected"_s << 1 << false;
        QTest::newRow("incoming missed") << u"missed"_s << QList<int>{1, 14, 19} << QString() << 1 << false;
        QTest::newRow("hold and resume here") << u"hold"_s << QList<int>{3, 4, 5, 7, 8, 9, 10, 11, 8, 14, 19} << QString() << 0 << true;
        QTest::newRow("hold and resume there") << u"remotehold"_s << QList<int>{3, 4, 5, 7, 8, 15, 16, 8, 14, 19} << QString() << 0 << true;
        // A supervisor listening to an agent: outgoing, but no customer call to record.
        QTest::newRow("supervision call") << u"supervision"_s << QList<int>{3, 4, 5, 7, 8, 14, 19} << QString() << 0 << false;
    }
    void callPaths() {
        QFETCH(QString, path);
        QFETCH(QList<int>, states);
        QFETCH(QString, error);
        QFETCH(int, dir);
        QFETCH(bool, manual);
        std::shared_ptr<tavrel::SimulatedCallParty> peer;
        if (path == u"answered"_s || path == u"hold"_s || path == u"remotehold"_s || path == u"supervision"_s)
            peer = party("bob", OnInvite::Answer);
        else if (path == u"busy"_s)
            peer = party("bob", OnInvite::Refuse, 486);
        else if (path == u"declined"_s)
            peer = party("bob", OnInvite::Refuse, 603);
        else if (path == u"noanswer"_s)
            peer = party("bob", OnInvite::Refuse, 408);
        else
            peer = party("bob", OnInvite::Ring);
        std::shared_ptr<const tavrel::Address> spied;
        if (path == u"supervision"_s)
            inSdk([&] {
                spied = m_core->interpretUrl("sip:bob@example.com", false);
                SpyCallRegistry::markDial(spied, u"Ana Agent"_s);
            });
        const auto forgetSpied = qScopeGuard([&] { inSdk([&] { SpyCallRegistry::forgetDial(spied); }); });
        if (dir == 0)
            dial("bob");
        else
            inSdk([&] { peer->call("alice", "example.com"); });
        QTRY_COMPARE(m_list->rowCount(), 1);
        const QSharedPointer<CallCore> core = row(0);
        QVERIFY(m_currentBeforeInsert.value(0)); // the first call is current before its row exists
        QVERIFY(m_list->getHaveCall());
        QCOMPARE(int(core->getDir()), dir);
        if (path != u"supervision"_s) // shown as the supervised agent, not as the address
            QCOMPARE(core->getRemoteAddress(), u"sip:bob@example.com"_s);
        QVERIFY(!core->getCallId().isEmpty());
        QCOMPARE(m_list->findCallByCallId(core->getCallId()), core);
        CallCore *raw = core.data();
        if (dir == 1) {
            QTRY_COMPARE(core->getState(), State::IncomingReceived);
            QCOMPARE(m_list->getFirstIncommingPendingCall(), core);
            if (path == u"accepted"_s) {
                emit core->lAccept(false);
                QTRY_COMPARE(core->getState(), State::StreamsRunning);
                QVERIFY(core->getRecordable());
                inSdk([&] { peer->hangUp(); });
            } else if (path == u"rejected"_s) {
                emit core->lDecline();
            } else {
                inSdk([&] { peer->cancel(); });
            }
        } else if (error.isEmpty()) {
            QTRY_COMPARE(core->getState(), State::StreamsRunning);
            QCOMPARE(m_list->getCurrentCallCore(), core);
            if (path == u"hold"_s) {
                emit core->lSetPaused(true);
                QTRY_COMPARE(core->getState(), State::Paused);
                QVERIFY(core->getPaused());
                QVERIFY(!core->getRecordable());
                QVERIFY(!core->isDtmfSendable());
                emit core->lSetPaused(false);
                QTRY_COMPARE(core->getState(), State::StreamsRunning);
                QVERIFY(!core->getPaused());
            } else if (path == u"remotehold"_s) {
                inSdk([&] { peer->hold(); });
                QTRY_COMPARE(core->getState(), State::PausedByRemote);
                QVERIFY(core->getPaused());
                inSdk([&] { peer->resume(); });
                QTRY_COMPARE(core->getState(), State::StreamsRunning);
                QVERIFY(!core->getPaused());
            }
            emit core->lTerminate();
        }
        QTRY_COMPARE(m_list->rowCount(), 0);
        // The SDK reports a call before its first state: the core is made Idle and then shows
        // every state of the path, the first one included.
        states.prepend(int(State::Idle));
        QVERIFY2(m_states.value(raw) == states, qPrintable(QDebug::toString(m_states.value(raw))));
        QCOMPARE(core->getLastErrorMessage(), error);
        QCOMPARE(core->getMediaRttMs(), -1);
        const QString id = core->getCallId();
        QStringList expected{u"starting"_s, u"ended "_s + id};
        if (manual)
            expected << u"manual "_s + id;
        QCOMPARE(m_lifecycle, expected);
        QTRY_VERIFY(!m_list->getHaveCall());
        QCOMPARE(m_list->getCurrentCallCore(), nullptr);
        QTRY_COMPARE(callsNb(), 0);
    }

    // Blind: the REFER goes to the party and the transfer ends Connected. Attended: the first
    // call is handed to the second one's party.
    void transfers_data() {
        QTest::addColumn<bool>("attended");
        QTest::newRow("blind") << false;
        QTest::newRow("attended") << true;
    }
    void transfers() {
        QFETCH(bool, attended);
        auto erin = party("erin", OnInvite::Answer);
        party("frank", OnInvite::Answer);
        dial("erin");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto first = row(0);
        QTRY_COMPARE(first->getState(), State::StreamsRunning);
        if (attended) {
            dial("frank");
            QTRY_COMPARE(m_list->rowCount(), 2);
            const auto second = row(1);
            QTRY_COMPARE(second->getState(), State::StreamsRunning);
            emit first->lTransferCallToAnother(second->getCallId());
        } else {
            emit first->lTransferCall(u"sip:frank@example.com"_s);
        }
        QTRY_COMPARE(first->getTransferState(), State::Connected);
        QCOMPARE(inSdk([&] { return erin->referTargets().size(); }), size_t(1));
        endAll();
    }

    void transferToNothingFails() {
        party("gina", OnInvite::Answer);
        dial("gina");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto core = row(0);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        emit core->lTransferCallToAnother(u"no-such-call"_s);
        QTRY_COMPARE(core->getTransferState(), State::Error);
        endAll();
    }

    // A second, incoming call leaves the current call alone; it becomes current once answered.
    // Releasing the current call with a held call left resumes that call.
    void currentCallRules() {
        party("hugo", OnInvite::Answer);
        auto ivan = party("ivan", OnInvite::Ring);
        dial("hugo");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto first = row(0);
        QTRY_COMPARE(first->getState(), State::StreamsRunning);
        inSdk([&] { ivan->call("alice", "example.com"); });
        QTRY_COMPARE(m_list->rowCount(), 2);
        const auto second = row(1);
        QTRY_COMPARE(second->getState(), State::IncomingReceived);
        QCOMPARE(m_currentBeforeInsert, (QList<bool>{true, false}));
        QCOMPARE(m_list->getCurrentCallCore(), first);
        QCOMPARE(m_list->getFirstIncommingPendingCall(), second);
        // Held by the SDK, not by the user: the automatic resume may bring it back.
        inSdk([&] { first->getModel()->getCall()->pause(); });
        QTRY_COMPARE(first->getState(), State::Paused);
        emit second->lAccept(false);
        QTRY_COMPARE(second->getState(), State::StreamsRunning);
        QCOMPARE(m_list->getCurrentCallCore(), second);
        QCOMPARE(m_list->getNextCall(), first);
        emit second->lTerminate();
        QTRY_COMPARE(m_list->rowCount(), 1);
        QCOMPARE(m_list->getCurrentCallCore(), first);
        QTRY_COMPARE(first->getState(), State::StreamsRunning); // resumed automatically
        endAll();
        QVERIFY(!m_list->getHaveCall());
    }

    // An attempt that never connects (a consult call the far end refuses) hands nothing back:
    // the held call becomes current again but stays on hold, for the user to resume.
    void failedAttemptLeavesTheHeldCallHeld() {
        party("lena", OnInvite::Answer);
        party("mats", OnInvite::Refuse, 480);
        dial("lena");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto first = row(0);
        QTRY_COMPARE(first->getState(), State::StreamsRunning);
        inSdk([&] { first->getModel()->getCall()->pause(); });
        QTRY_COMPARE(first->getState(), State::Paused);
        dial("mats");
        QTRY_COMPARE(m_list->rowCount(), 2);
        QTRY_COMPARE(m_list->rowCount(), 1);
        QCOMPARE(m_list->getCurrentCallCore(), first);
        waitSdkIdle();
        QTest::qWait(300);
        QCOMPARE(first->getState(), State::Paused);
        endAll();
        QVERIFY(!m_list->getHaveCall());
    }

    // A merge is refused while a voicemail drop plays into one of the calls: the failure is
    // signalled and shown on the call window, and the calls stay as they are.
    void mergeRefusedDuringDrop() {
        party("jane", OnInvite::Answer);
        party("karl", OnInvite::Answer);
        dial("jane");
        QTRY_COMPARE(m_list->rowCount(), 1);
        QTRY_COMPARE(row(0)->getState(), State::StreamsRunning);
        dial("karl");
        QTRY_COMPARE(m_list->rowCount(), 2);
        QTRY_COMPARE(row(1)->getState(), State::StreamsRunning);
        const auto call = inSdk([&] { return row(0)->getModel()->getCall(); });
        const auto service = inSdk([&] { return m_model->getVoicemailService(); });
        QVERIFY(service);
        // A real drop of a 30-second message into the first call.
        const bool started = inSdk([&] {
            auto config = m_core->getConfig();
            config->setBool("voicemail_drop", "enabled", true);
            config->setString("voicemail_drop", "organization_id", "org");
            config->setString("voicemail_drop", "campaign_ids", "c1");
            config->setString("voicemail_drop", "management", "agents");
            service->setRole(Voicemail::Service::accountKey(m_core->getDefaultAccount()), u"agent"_s, true);
            service->command(u"campaign"_s, u"c1"_s, 0);
            QByteArray wav = QByteArray::fromHex(
                "524946460000000057415645666d74201000000001000100401f0000803e0000020010006461746100000000");
            wav.append(QByteArray(16000 * 30, '\0'));
            qToLittleEndian<quint32>(quint32(wav.size() - 8), wav.data() + 4);
            qToLittleEndian<quint32>(quint32(wav.size() - 44), wav.data() + 40);
            const Voicemail::Scope scope = service->scope();
            service->command(u"importBytes"_s, QVariantMap{{u"wav"_s, wav}, {u"scopeKey"_s, scope.key()}}, 1);
            QString selected;
            service->setSink([&](const QVariantMap &state) { selected = state.value(u"selected"_s).toString(); });
            service->setSink({});
            return service->request(call, u"ref"_s, scope.key(), selected, [] { return true; });
        });
        QVERIFY(started);
        QTRY_VERIFY(row(0)->getVoicemailBusy());
        QSignalSpy failed(m_list.data(), &CallList::mergeCallsFailed);
        emit m_list->lMergeAll();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(m_window.popups, QStringList{u"Error|Failed to merge calls !|0"_s});
        QVERIFY(!row(0)->isConference());
        QVERIFY(!row(1)->isConference());
        endAll();
    }

    void mergeClassification_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<int>("candidates");
        QTest::addColumn<int>("addResult");
        QTest::addColumn<int>("outcome");
        QTest::newRow("refused wins") << true << false << 0 << 0 << 2;
        QTest::newRow("no conference") << false << false << 3 << 0 << 1;
        QTest::newRow("nothing to merge") << false << true << 0 << -1 << 4;
        QTest::newRow("add failed") << false << true << 2 << -1 << 3;
        QTest::newRow("merged") << false << true << 2 << 0 << 0;
    }
    void mergeClassification() {
        QFETCH(bool, refused);
        QFETCH(bool, conference);
        QFETCH(int, candidates);
        QFETCH(int, addResult);
        QFETCH(int, outcome);
        const auto result = CallFailureNotifier::classifyMerge(refused, conference, candidates, addResult);
        QCOMPARE(int(result), outcome);
        CallFailureNotifier notifier;
        QSignalSpy spy(&notifier, &CallFailureNotifier::mergeCallsFailed);
        QCOMPARE(notifier.reportMerge(result), outcome != 0);
        QCOMPARE(spy.count(), outcome != 0 ? 1 : 0);
    }

    // Headset buttons of a call reach the first ringing call, whichever call reported them.
    void headsetAnswer() {
        party("lena", OnInvite::Answer);
        auto mona = party("mona", OnInvite::Ring);
        dial("lena");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto first = row(0);
        QTRY_COMPARE(first->getState(), State::StreamsRunning);
        inSdk([&] { mona->call("alice", "example.com"); });
        QTRY_COMPARE(m_list->rowCount(), 2);
        const auto second = row(1);
        QTRY_COMPARE(second->getState(), State::IncomingReceived);
        std::shared_ptr<tavrel::Call> firstCall = inSdk([&] { return first->getModel()->getCall(); });
        inSdk([&] {
            tavrel::TestControl::fireHeadsetRequest(firstCall, tavrel::TestControl::HeadsetRequest::Answer);
        });
        QTRY_COMPARE(second->getState(), State::StreamsRunning);
        QVERIFY(m_window.m_call.value<CallGui *>());
        QCOMPARE(m_window.m_call.value<CallGui *>()->getCore(), second.data());
        inSdk([&] { tavrel::TestControl::fireHeadsetRequest(firstCall, tavrel::TestControl::HeadsetRequest::End); });
        QTRY_COMPARE(m_list->rowCount(), 1);
        QVERIFY(m_window.m_terminatedByUser);
        m_window.m_terminatedByUser = false;
        endAll();
    }

    // Who ended the call, told by the core before its end state whatever path ended it: every
    // hang-up of ours (a request of the call, of another call for all of them, the bye command,
    // the headset, the quit) is the user's; the peer's BYE, a refusal by the far end and a call
    // that rang out are not.
    void endedByUser_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<bool>("byUser");
        QTest::newRow("hang-up request") << u"terminate"_s << false << true;
        QTest::newRow("decline request") << u"decline"_s << true << true;
        QTest::newRow("end of all calls, asked by another call") << u"all"_s << false << true;
        QTest::newRow("bye command") << u"bye"_s << false << true;
        QTest::newRow("headset end") << u"headset"_s << false << true;
        QTest::newRow("quit") << u"quit"_s << false << true;
        QTest::newRow("hang-up request while it rings out") << u"cancel"_s << false << true;
        QTest::newRow("peer's BYE") << u"peer"_s << false << false;
        QTest::newRow("refused by the far end") << u"refused"_s << false << false;
        QTest::newRow("caller gave up") << u"callerCancel"_s << true << false;
    }
    void endedByUser() {
        QFETCH(QString, path);
        QFETCH(bool, incoming);
        QFETCH(bool, byUser);
        const OnInvite onInvite = path == u"refused"_s ? OnInvite::Refuse
                                  : path == u"cancel"_s || incoming ? OnInvite::Ring
                                                                   : OnInvite::Answer;
        auto peer = party("nina", onInvite, 486);
        std::shared_ptr<tavrel::SimulatedCallParty> other;
        if (incoming)
            inSdk([&] { peer->call("alice", "example.com"); });
        else
            dial("nina");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const QSharedPointer<CallCore> core = row(0);
        const State live = incoming ? State::IncomingReceived
                           : onInvite == OnInvite::Answer ? State::StreamsRunning
                                                          : State::OutgoingRinging;
        if (path != u"refused"_s)
            QTRY_COMPARE(core->getState(), live);
        QSharedPointer<CallCore> second;
        if (path == u"all"_s) {
            other = party("olga", OnInvite::Answer);
            dial("olga");
            QTRY_COMPARE(m_list->rowCount(), 2);
            second = row(1) == core ? row(0) : row(1);
            QTRY_COMPARE(second->getState(), State::StreamsRunning);
        }
        // The end text is chosen as the end state arrives: the core must say who ended it first.
        bool knownAtTheEnd = !byUser;
        connect(core.data(), &CallCore::stateChanged, this, [&](State state) {
            if (state == State::End || state == State::Error)
                knownAtTheEnd = core->getEndedByUser() == byUser;
        });
        const std::shared_ptr<tavrel::Call> call = inSdk([&] { return core->getModel()->getCall(); });
        if (path == u"terminate"_s || path == u"cancel"_s)
            emit core->lTerminate();
        else if (path == u"decline"_s)
            emit core->lDecline();
        else if (path == u"all"_s)
            emit second->lTerminateAllCalls();
        else if (path == u"bye"_s)
            inSdk([&] { LocalCallEnds::terminate(call); });
        else if (path == u"headset"_s)
            inSdk([&] { tavrel::TestControl::fireHeadsetRequest(call, tavrel::TestControl::HeadsetRequest::End); });
        else if (path == u"quit"_s)
            // What the core's stop does at the quit, after the shut-down noted the calls.
            inSdk([&] {
                LocalCallEnds::noteAll(m_core);
                for (const auto &each : m_core->getCalls())
                    each->terminate();
            });
        else if (path == u"peer"_s)
            QVERIFY(inSdk([&] { return peer->hangUp(); }));
        else if (path == u"callerCancel"_s)
            QVERIFY(inSdk([&] { return peer->cancel(); }));
        QTRY_VERIFY(core->getState() == State::End || core->getState() == State::Error ||
                    core->getState() == State::Released);
        QCOMPARE(core->getEndedByUser(), byUser);
        QVERIFY(knownAtTheEnd);
        if (second)
            QTRY_VERIFY(second->getEndedByUser());
        QTRY_COMPARE(m_list->rowCount(), 0);
        m_window.m_terminatedByUser = false;
    }

    // The headset's mute button says which it wants: pressing mute twice leaves the microphone
    // muted, it does not toggle it back.
    void headsetMute() {
        party("paul", OnInvite::Answer);
        dial("paul");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto core = row(0);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        QVERIFY(!core->getMicrophoneMuted());
        const std::shared_ptr<tavrel::Call> call = inSdk([&] { return core->getModel()->getCall(); });
        using Request = tavrel::TestControl::HeadsetRequest;
        const auto press = [&](Request request) {
            inSdk([&] { tavrel::TestControl::fireHeadsetRequest(call, request); });
        };
        press(Request::MicrophoneMute);
        QTRY_VERIFY(core->getMicrophoneMuted());
        QVERIFY(inSdk([&] { return call->getMicrophoneMuted(); }));
        QSignalSpy muted(core.data(), &CallCore::microphoneMutedChanged);
        press(Request::MicrophoneMute);
        press(Request::MicrophoneUnmute);
        QTRY_VERIFY(!core->getMicrophoneMuted());
        QCOMPARE(muted.count(), 1); // the second mute changed nothing
        QVERIFY(!inSdk([&] { return call->getMicrophoneMuted(); }));
        endAll();
    }

    // A merge that succeeds shows on every call: each one's core is in the conference, and
    // nothing is reported as failed.
    void mergeJoinsTheCalls() {
        party("quinn", OnInvite::Answer);
        party("rita", OnInvite::Answer);
        dial("quinn");
        QTRY_COMPARE(m_list->rowCount(), 1);
        QTRY_COMPARE(row(0)->getState(), State::StreamsRunning);
        dial("rita");
        QTRY_COMPARE(m_list->rowCount(), 2);
        QTRY_COMPARE(row(1)->getState(), State::StreamsRunning);
        QSignalSpy failed(m_list.data(), &CallList::mergeCallsFailed);
        emit m_list->lMergeAll();
        QTRY_VERIFY(row(0)->isConference());
        QTRY_VERIFY(row(1)->isConference());
        QVERIFY(row(0)->getConferenceCore());
        QVERIFY(!m_list->getHaveNonAdminMeeting()); // the local user runs it
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_window.popups, QStringList());
        endAll();
    }

    // A group call's time runs from its first member's connection: the member that stays keeps it
    // when the first one leaves (the window's timer never jumps back), and a call never in a
    // group shows its own.
    void groupDurationRunsFromTheGroupsStart() {
        party("tess", OnInvite::Answer);
        party("ugo", OnInvite::Answer);
        dial("tess");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto first = row(0);
        QTRY_COMPARE(first->getState(), State::StreamsRunning);
        QTRY_VERIFY_WITH_TIMEOUT(first->getDuration() >= 3, 10000);
        QTRY_COMPARE(first->getGroupDuration(), first->getDuration());
        dial("ugo");
        QTRY_COMPARE(m_list->rowCount(), 2);
        const auto second = row(1) == first ? row(0) : row(1);
        QTRY_COMPARE(second->getState(), State::StreamsRunning);
        emit m_list->lMergeAll();
        QTRY_VERIFY(first->isConference() && second->isConference());
        QTRY_COMPARE(second->getState(), State::StreamsRunning);
        // The first member leaves at once, before any tick of the calls' timers: the group was
        // noted as it formed.
        const int firstAge = first->getDuration();
        emit first->lTerminate();
        QTRY_COMPARE(m_list->rowCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(second->getGroupDuration() >= firstAge + 1, 5000);
        const int left = second->getGroupDuration();
        QVERIFY2(left >= second->getDuration() + 2, qPrintable(u"group %1, own %2"_s.arg(left).arg(second->getDuration())));
        QTRY_VERIFY_WITH_TIMEOUT(second->getGroupDuration() >= left + 2, 5000);
        QVERIFY(second->getGroupDuration() >= second->getDuration() + 2);
        endAll();
    }

    // The statistics texts of a running call, from reports of the SDK: the audio stream's with
    // distinct loss rates each way, then a video stream's, which leaves the round trip alone.
    void statistics() {
        party("sara", OnInvite::Answer);
        dial("sara");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto core = row(0);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        const std::shared_ptr<tavrel::Call> call = inSdk([&] { return core->getModel()->getCall(); });
        inSdk([&] { tavrel::TestControl::fireStatsUpdated(call, 31.5f, 30.4f, 0.0f, 1.25f, 60.0f, 0.0123f); });
        QTRY_COMPARE(core->getAudioStats().lossRate, u"Loss rate: 0% 1.25%"_s);
        QCOMPARE(core->getAudioStats().bandwidth, u"Bandwidth : \u2191 32 kbits/s \u2193 30 kbits/s"_s);
        QCOMPARE(core->getAudioStats().jitterBufferSize, u"Jitter buffer : 60 ms"_s);
        QVERIFY(core->getAudioStats().codec.startsWith(u"Codec: "_s));
        QCOMPARE(core->getMediaRttMs(), 12);

        tavrel::TestControl::VideoReport report;
        report.mimeType = "VP8";
        report.uploadKbps = 512.4f;
        report.downloadKbps = 300.6f;
        report.senderLossRate = 2.0f;
        report.receiverLossRate = 0.5f;
        report.sentDefinition = "vga";
        report.receivedDefinition = "qvga";
        report.sentFramerate = 30.0f;
        report.receivedFramerate = 14.5f;
        inSdk([&] { tavrel::TestControl::fireVideoStatsUpdated(call, report); });
        QTRY_COMPARE(core->getVideoStats().codec, u"Codec: VP8 / 90 kHz"_s); // the shared key's English text
        const VideoStats video = core->getVideoStats();
        QCOMPARE(video.bandwidth, u"Bandwidth : \u2191 512 kbits/s \u2193 301 kbits/s"_s);
        QCOMPARE(video.lossRate, u"Loss rate: 2% 0.5%"_s);
        QCOMPARE(video.resolution, u"Video resolution: \u2191 vga \u2193 qvga"_s);
        QCOMPARE(video.fps, u"FPS : \u2191 30 \u2193 14.5"_s);
        QCOMPARE(core->getMediaRttMs(), 12);

        // A later report without codec or definitions empties those texts again.
        inSdk([&] { tavrel::TestControl::fireVideoStatsUpdated(call, tavrel::TestControl::VideoReport()); });
        QTRY_COMPARE(core->getVideoStats().codec, QString());
        QCOMPARE(core->getVideoStats().resolution, u"Video resolution: \u2191  \u2193 "_s);
        QCOMPARE(core->getVideoStats().fps, u"FPS : \u2191 0 \u2193 0"_s);
        endAll();
    }

    // The screen-sharing source the UI picks reaches the SDK call as a copy and comes back as
    // the call's source; a display gives its screen index, a window none; a null handle puts
    // the camera back.
    void screenSharingSource() {
        party("tina", OnInvite::Answer);
        dial("tina");
        QTRY_COMPARE(m_list->rowCount(), 1);
        const auto core = row(0);
        QTRY_COMPARE(core->getState(), State::StreamsRunning);
        QVERIFY(core->getVideoSourceDescriptor()); // made with the call, over no source
        QVERIFY(!inSdk([&] { return core->getVideoSourceDescriptor()->getModel()->getVideoSourceDescriptor(); }));
        const std::shared_ptr<tavrel::Call> call = inSdk([&] { return core->getModel()->getCall(); });
        const auto model = core->getModel();
        using Type = tavrel::VideoSourceScreenSharingType;
        const auto pick = [&](std::shared_ptr<tavrel::VideoSourceDescriptor> descriptor) {
            const auto source = inSdk([&] { return VideoSourceDescriptorCore::create(descriptor); });
            std::unique_ptr<VideoSourceDescriptorGui> handle(new VideoSourceDescriptorGui(source));
            QSignalSpy changed(core.data(), &CallCore::videoSourceDescriptorChanged);
            core->setProperty("videoSourceDescriptor", QVariant::fromValue(handle.get()));
            QVERIFY(changed.wait());
        };
        auto display = tavrel::VideoSourceDescriptor::create();
        display->setScreenSharing(Type::Display, 1);
        pick(display);
        display->setScreenSharing(Type::Display, 5); // the call kept its own copy
        QCOMPARE(inSdk([&] { return call->getVideoSource() ? call->getVideoSource()->getScreenSharing() : -2; }), 1);
        QCOMPARE(inSdk([&] { return model->getScreenSharingIndex(); }), 1);
        QCOMPARE(inSdk([&] { return model->getVideoSourceType(); }),
                 TavrelEnums::VideoSourceScreenSharingType::VideoSourceScreenSharingTypeDisplay);
        const auto shown = core->getVideoSourceDescriptor();
        QCOMPARE(inSdk([&] { return shown->getModel()->getVideoSourceDescriptor()->getScreenSharing(); }), 1);

        auto window = tavrel::VideoSourceDescriptor::create();
        window->setScreenSharing(Type::Window, 77);
        pick(window);
        QCOMPARE(inSdk([&] { return model->getScreenSharingIndex(); }), -1);
        QCOMPARE(inSdk([&] { return model->getVideoSourceType(); }),
                 TavrelEnums::VideoSourceScreenSharingType::VideoSourceScreenSharingTypeWindow);

        QSignalSpy changed(core.data(), &CallCore::videoSourceDescriptorChanged);
        core->setProperty("videoSourceDescriptor", QVariant::fromValue<VideoSourceDescriptorGui *>(nullptr));
        QVERIFY(changed.wait());
        QVERIFY(!inSdk([&] { return call->getVideoSource(); }));
        QCOMPARE(inSdk([&] { return model->getScreenSharingIndex(); }), -1);
        QVERIFY(!inSdk([&] { return core->getVideoSourceDescriptor()->getModel()->getVideoSourceDescriptor(); }));
        endAll();
    }

    void lastCallEndedClearsFlags() {
        party("nina", OnInvite::Answer);
        dial("nina");
        QTRY_VERIFY(m_list->getHaveCall());
        QTRY_COMPARE(row(0)->getState(), State::StreamsRunning);
        QSignalSpy current(m_list.data(), &CallList::currentCallChanged);
        endAll();
        QVERIFY(!m_list->getHaveCall());
        QCOMPARE(m_list->getCurrentCall(), nullptr);
        QVERIFY(current.count() >= 1);
    }

    // A reset empties the list; the next update rebuilds it from the SDK's calls.
    void resetAndRebuild() {
        party("otto", OnInvite::Answer);
        dial("otto");
        QTRY_COMPARE(m_list->rowCount(), 1);
        QTRY_COMPARE(row(0)->getState(), State::StreamsRunning);
        m_list->resetData();
        QCOMPARE(m_list->rowCount(), 0);
        QVERIFY(!m_list->getHaveCall());
        QCOMPARE(m_list->getCurrentCallCore(), nullptr);
        emit m_list->lUpdate();
        QTRY_COMPARE(m_list->rowCount(), 1);
        QTRY_VERIFY(m_list->getCurrentCallCore());
        QCOMPARE(row(0)->getState(), State::StreamsRunning);
        QCOMPARE(row(0)->getRemoteAddress(), u"sip:otto@example.com"_s);
        endAll();
    }

    // A caller no local contact knows is looked up in the remote directories by user name;
    // the first answer presents the party again: a directory contact gives its name as the
    // contact name; a bare address gives only its display name, which names a caller without
    // digits (as its user part would), never "Private number".
    void remoteLookup_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("remoteName");
        QTest::newRow("directory contact") << u"carol"_s << u"Carol Contact"_s;
        QTest::newRow("bare address with a display name") << u"dora"_s << u"Dora Directory"_s;
    }
    void remoteLookup() {
        QFETCH(QString, user);
        QFETCH(QString, remoteName);
        const auto directory = tavrel::RemoteContactDirectory::create(tavrel::RemoteContactDirectory::Type::Ldap,
                                                                      "ldaps://directory.example.com");
        inSdk([&] {
            auto carol = tavrel::Friend::create();
            carol->setName("Carol Contact");
            carol->addAddress(m_core->interpretUrl("sip:carol@example.com", false));
            tavrel::TestControl::setDirectoryContacts(m_core, {carol});
            tavrel::TestControl::setDirectoryAddresses(
                m_core, {tavrel::Address::parse("\"Dora Directory\" <sip:dora@example.com>")});
            m_core->addRemoteContactDirectory(directory);
            // Searched by user name in the LDAP directories: the search asks them.
            SettingsModel::create(m_core)->setUsernameOnlyForLdapLookupsInCalls(true);
        });
        auto peer = party(user.toStdString(), OnInvite::Ring);
        inSdk([&] { peer->call("alice", "example.com"); });
        QTRY_COMPARE(m_list->rowCount(), 1);
        const QSharedPointer<CallCore> core = row(0);
        QVERIFY(core->remoteLookupWanted());
        // The search answers in the SDK thread: wait until this search's answer has been
        // presented (the directories are asked once per call).
        QTRY_COMPARE(core->getRemoteName(), remoteName);
        QCOMPARE(core->getRemoteNumber(), QString());
        inSdk([&] { peer->cancel(); });
        QTRY_COMPARE(m_list->rowCount(), 0);
        QTRY_COMPARE(callsNb(), 0);
        inSdk([&] {
            SettingsModel::getInstance()->setUsernameOnlyForLdapLookupsInCalls(false);
            SettingsModel::releaseInstance();
            m_core->removeRemoteContactDirectory(directory);
            tavrel::TestControl::setDirectoryContacts(m_core, {});
            tavrel::TestControl::setDirectoryAddresses(m_core, {});
        });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCallList>(argc, argv);
}

#include "tst_CallList.moc"
