/*
 * Drives the call model through calls placed on a running core and compares the signals that come
 * back. Work on the core, the calls and the model goes through inSdk jobs, while the model's
 * signals cross to the test thread and become short strings in one shared list. A typical test
 * scripts a party, connects a call, wraps it in a model, makes requests, then polls the list or
 * the call state until the expected entries arrive. The list is emptied before each test and on
 * release. Tests that leave a call running end it last, because the next one expects a core
 * without calls.
 */
#include "app/App.h"
#include "model/call/CallModel.h"
#include "model/core/CoreModel.h"
#include "model/voicemail/Service.h"
#include "tests/model/voicemail/WavFixture.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"

#include "sdk/CallLog.h"
#include "sdk/TestControl.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;
using Script = tavrel::SimulatedCallParty::Script;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

// The call model over calls of the real SDK core and its simulated parties: what reaches the
// SDK and the remote party, and which signals come back in which order.
class TestCallModel : public QObject, private CoreModelFixture {
    Q_OBJECT

    // The model's signals, received in the test thread through queued connections.
    QStringList m_events;
    // Context object of the connections: queued slots run in the thread this object lives in, so
    // m_events is touched by one thread only and needs no lock.
    QObject m_receiver;

    // SDK thread (a job of the test): made in the same job as the call, so no event is missed.
    std::shared_ptr<CallModel> modelIn(const std::shared_ptr<tavrel::Call> &call) {
        auto model = Utils::makeQObject_ptr<CallModel>(call);
        auto *m = model.get();
        const auto q = Qt::QueuedConnection;
        // Enum values are written as plain integers and the tests match entries such as "state 19"
        // by number. Renumbering the enum would break them without a compile error.
        connect(m, &CallModel::stateChanged, &m_receiver,
                [this](const std::shared_ptr<tavrel::Call> &, State state) { m_events << u"state %1"_s.arg(int(state)); }, q);
        // The text is appended unchanged, so even an empty message leaves an entry and is counted
        // by the filter in refusedCall.
        connect(m, &CallModel::errorMessageChanged, &m_receiver,
                [this](const QString &text) { m_events << u"error "_s + text; }, q);
        connect(m, &CallModel::transferStateChanged, &m_receiver,
                [this](const std::shared_ptr<tavrel::Call> &, State state) { m_events << u"transfer %1"_s.arg(int(state)); }, q);
        // A bool given to arg is written as 1 or 0: digit 2 when refused becomes "dtmf 2 0".
        connect(m, &CallModel::dtmfProcessed, &m_receiver,
                [this](int id, bool sent) { m_events << u"dtmf %1 %2"_s.arg(id).arg(sent); }, q);
        // The prefix must not contain "dtmf", since filter matches any entry that contains the
        // text and keypadDigits counts its entries that way.
        connect(m, &CallModel::supervisorDtmfProcessed, &m_receiver,
                [this](qulonglong id, bool sent) { m_events << u"supervisor %1 %2"_s.arg(id).arg(sent); }, q);
        connect(m, &CallModel::recordingChanged, &m_receiver,
                [this](const std::shared_ptr<tavrel::Call> &, bool on) { m_events << u"recording %1"_s.arg(on); }, q);
        connect(m, &CallModel::microphoneMutedChanged, &m_receiver,
                [this](bool muted) { m_events << u"mic %1"_s.arg(muted); }, q);
        connect(m, &CallModel::voicemailChanged, &m_receiver,
                [this](bool busy, const QString &status) { m_events << u"voicemail %1 %2"_s.arg(busy).arg(status); }, q);
        connect(m, &CallModel::localVideoEnabledChanged, &m_receiver,
                [this](bool on) { m_events << u"localVideo %1"_s.arg(on); }, q);
        return model;
    }
    // For a call that already runs. States it reached before this job are not in the list, so
    // tests that use this see later changes only.
    std::shared_ptr<CallModel> makeModel(const std::shared_ptr<tavrel::Call> &call) {
        return inSdk([&] { return modelIn(call); });
    }

    // Drops the model in the SDK thread and lets every event still queued for this thread arrive.
    void release(std::shared_ptr<CallModel> &model) {
        // The model was made in the SDK thread and is a QObject, so its last reference has to go
        // there too.
        inSdk([&] { model.reset(); });
        QCoreApplication::processEvents();
        // Cleared only after the pending events ran; the other way round, a late entry would stay
        // in the list.
        m_events.clear();
    }

    // Sets a whole new script in the same job that obtains the party, before the test makes any
    // call with it. Callers pass a code with Refuse only; otherwise the default just fills the
    // field.
    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user, OnInvite onInvite, int refuseCode = 486) {
        return inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.com");
            Script script;
            script.onInvite = onInvite;
            script.refuseCode = refuseCode;
            p->setScript(script);
            return p;
        });
    }

    // An incoming call from the party, waited for until it rings here.
    std::shared_ptr<tavrel::Call> incomingFrom(const std::shared_ptr<tavrel::SimulatedCallParty> &from) {
        inSdk([&] { from->call("alice", "example.com"); });
        // Needs a core without calls. With one left over, the count could match too early or
        // never, and the front call could be the wrong one. A timeout gives null, so callers check
        // the result before using it.
        if (!QTest::qWaitFor([&] { return callsNb() == 1; }))
            return nullptr;
        auto call = inSdk([&] { return m_core->getCalls().front(); });
        // A listed call need not be ringing yet, so its state is waited for separately.
        if (!QTest::qWaitFor([&] { return stateOf(call) == State::IncomingReceived; }))
            return nullptr;
        return call;
    }

    // Waits until the core lists no call. QTRY_COMPARE returns from this helper only, so a timeout
    // marks the test as failed but the caller goes on.
    void endAll() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
    }

private slots:
    void initTestCase() {
        // The account is part of the configuration the core starts with. Its user, alice, is the
        // one incomingFrom calls and the one that shows up in the record file name.
        QVERIFY(startCoreModel(u"rurucallmodel"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        // Waiting here once keeps the first test from racing the registration.
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanupTestCase() { stopCoreModel(); }
    // Runs before each data row as well, so a row of refusedCall cannot read the entries of the
    // row before it.
    void init() { m_events.clear(); }

    // A refused call ends with its error text before the End state, once: the reason its answer
    // carries, in the words the history uses for it.
    void refusedCall_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("busy") << 486 << u"Busy"_s;
        QTest::newRow("declined") << 603 << u"Rejected"_s;
        QTest::newRow("not found") << 404 << u"Not found"_s;
        QTest::newRow("unavailable") << 480 << u"No answer"_s;
        QTest::newRow("unreachable") << 503 << u"Unreachable"_s;
        QTest::newRow("incomplete number") << 484 << u"Invalid number"_s;
        QTest::newRow("unlisted code") << 488 << u"Call failed"_s;
    }
    void refusedCall() {
        QFETCH(int, code);
        QFETCH(QString, text);
        party("bob", OnInvite::Refuse, code);
        std::shared_ptr<CallModel> model;
        std::shared_ptr<tavrel::Call> call;
        inSdk([&] {
            call = m_core->inviteAddress(m_core->interpretUrl("sip:bob@example.com", false));
            model = modelIn(call);
        });
        QVERIFY(call);
        // Polling for the entry that comes last lets the checks below index the list without
        // waiting again.
        QTRY_VERIFY(m_events.contains(u"state 19"_s));
        const int error = m_events.indexOf(u"error "_s + text);
        QVERIFY2(error >= 0, qPrintable(m_events.join(u", "_s)));
        // indexOf gives -1 for a state that did not occur, so max picks the one that did: "state
        // 13" at index 4 and no "state 14" gives 4. If neither came, the result is -1 and the
        // comparison with the error's index fails.
        const int end = std::max(m_events.indexOf(u"state 13"_s), m_events.indexOf(u"state 14"_s));
        QVERIFY(end > error);
        // Counts error entries with any text, so a second one in other words fails as well.
        QCOMPARE(m_events.filter(u"error"_s).size(), 1);
        release(model);
    }

    // Checks the static mapping alone, without a call. Several reasons share a text: three
    // different ones give "No answer".
    void errorTexts_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("text");
        // No reason means no text. A null and an empty QString compare equal, so the function may
        // return either.
        QTest::newRow("none") << int(tavrel::Reason::None) << QString();
        QTest::newRow("no response") << int(tavrel::Reason::NoResponse) << u"No answer"_s;
        QTest::newRow("not answered") << int(tavrel::Reason::NotAnswered) << u"No answer"_s;
        QTest::newRow("server timeout") << int(tavrel::Reason::ServerTimeout) << u"No answer"_s;
        QTest::newRow("busy") << int(tavrel::Reason::Busy) << u"Busy"_s;
        QTest::newRow("declined") << int(tavrel::Reason::Declined) << u"Rejected"_s;
        QTest::newRow("not found") << int(tavrel::Reason::NotFound) << u"Not found"_s;
        QTest::newRow("network") << int(tavrel::Reason::IOError) << u"Unreachable"_s;
        QTest::newRow("unknown") << int(tavrel::Reason::Unknown) << u"Call failed"_s;
        // The cast in errorTexts lets any number through, so a value the enum does not name must
        // still end at the general text.
        QTest::newRow("out of range") << 40 << u"Call failed"_s;
    }
    void errorTexts() {
        QFETCH(int, reason);
        QFETCH(QString, text);
        QCOMPARE(CallModel::errorTextForReason(tavrel::Reason(reason)), text);
    }

    // The rows fit a straight line from -20 dB to 0 dB, clamped at both ends: -10 gives (-10 + 20)
    // / 20 = 0.5, while +3 would give 1.15 and is held at 1.
    void microphoneLevel_data() {
        QTest::addColumn<float>("db");
        QTest::addColumn<float>("level");
        QTest::newRow("-30") << -30.0f << 0.0f;
        QTest::newRow("-20") << -20.0f << 0.0f;
        QTest::newRow("-10") << -10.0f << 0.5f;
        QTest::newRow("0") << 0.0f << 1.0f;
        QTest::newRow("+3") << 3.0f << 1.0f;
    }
    void microphoneLevel() {
        QFETCH(float, db);
        QFETCH(float, level);
        // QCOMPARE is fuzzy for floats, but against 0 it accepts nothing except an exact zero, so
        // the clamp may not leave a tiny remainder.
        QCOMPARE(CallModel::microphoneLevel(db), level);
    }

    // Goes through the numbers 0 to 25 and demands yes for the eight listed states and no for the
    // other eighteen, so a state that is newly allowed or dropped in this range fails.
    void dtmfSendable() {
        const QList<int> sendable{6, 7, 8, 16, 17, 18, 20, 21};
        for (int state = 0; state <= 25; ++state)
            QCOMPARE(CallModel::isDtmfSendable(State(state)), sendable.contains(state));
    }

    // Keypad digits reach the remote party paced, a letter is refused, and no digit is ever
    // written to the log.
    void keypadDigits() {
        auto bob = party("bob", OnInvite::Answer);
        auto call = connectedCall("bob");
        QCOMPARE(stateOf(call), State::StreamsRunning);
        auto model = makeModel(call);
        // Capturing starts before the digits are queued, so no line about them can be missed.
        LogCapture logs;
        // Each entry pairs an id with a key, and the id comes back in dtmfProcessed. The comma is
        // reported as processed although it is no digit for the party: of four keys, three are
        // reported with 1 and two arrive.
        inSdk([&] { model->queueDtmfs({{1, u'7'}, {2, u'A'}, {3, u','}, {4, u'#'}}); });
        QTRY_COMPARE(m_events.filter(u"dtmf"_s).size(), 4);
        QCOMPARE(m_events.filter(u"dtmf"_s), (QStringList{u"dtmf 1 1"_s, u"dtmf 2 0"_s, u"dtmf 3 1"_s, u"dtmf 4 1"_s}));
        QTRY_COMPARE(inSdk([&] { return QString::fromStdString(bob->receivedDigits()); }), u"7#"_s);
        QCOMPARE(logs.count(QtWarningMsg, u"Cannot send dtmf."_s), 1);
        // One line each for the 7 and the hash key; the comma writes none.
        QCOMPARE(logs.count(QtInfoMsg, u"Send dtmf."_s), 2);
        // Only lines about dtmf are searched, because a 7 can appear elsewhere for other reasons.
        // The letter is looked for in its quotes, since a bare A could be part of an ordinary
        // word.
        for (const QString &line : logs.lines()) {
            if (line.contains(u"dtmf"_s, Qt::CaseInsensitive)) {
                QVERIFY2(!line.contains(u'7') && !line.contains(u'#') && !line.contains(u"`A`"_s), qPrintable(line));
            }
        }
        release(model);
        endAll();
    }

    // A supervisor digit needs negotiated telephone events; then it goes as RFC 2833 only.
    void supervisorDigits() {
        auto carol = party("carol", OnInvite::Answer);
        auto call = connectedCall("carol");
        QCOMPARE(stateOf(call), State::StreamsRunning);
        auto model = makeModel(call);
        LogCapture logs;
        // A new model does not count telephone events as negotiated, so this first digit is
        // refused even though the party would take it.
        inSdk([&] { model->queueSupervisorDtmf(7, u'5'); });
        QTRY_COMPARE(m_events.filter(u"supervisor"_s), QStringList{u"supervisor 7 0"_s});
        QCOMPARE(logs.count(QtWarningMsg, u"Refused supervisor dtmf (reason 6)."_s), 1);
        inSdk([&] { model->setSupervisorTelephoneEventsNegotiated(true); });
        inSdk([&] { model->queueSupervisorDtmf(8, u'5'); });
        QTRY_COMPARE(m_events.filter(u"supervisor"_s).size(), 2);
        QCOMPARE(m_events.filter(u"supervisor"_s).last(), u"supervisor 8 1"_s);
        // Only the second request's digit may arrive. A queue that kept the refused one and sent
        // it later would deliver "55".
        QTRY_COMPARE(inSdk([&] { return QString::fromStdString(carol->receivedDigits()); }), u"5"_s);
        QCOMPARE(inSdk([&] { return QString::fromStdString(carol->digitMethods().front()); }), u"rfc2833"_s);
        release(model);
        endAll();
    }

    // A peer that took no telephone events never gets a supervisor digit, not even as tones,
    // and the digit is reported not sent although the queue was told events were usable.
    void supervisorDigitNeverAsTones() {
        // Does the same as party, but with telephone events off, which that helper has no
        // parameter for.
        auto erin = inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, "erin", "example.com");
            Script script;
            script.onInvite = OnInvite::Answer;
            script.telephoneEvent = false;
            p->setScript(script);
            return p;
        });
        auto call = inSdk([&] { return m_core->inviteAddress(m_core->interpretUrl("sip:erin@example.com", false)); });
        QVERIFY(call);
        QTRY_COMPARE(stateOf(call), State::StreamsRunning);
        auto model = makeModel(call);
        inSdk([&] { model->setSupervisorTelephoneEventsNegotiated(true); });
        inSdk([&] { model->queueSupervisorDtmf(9, u'6'); });
        QTRY_COMPARE(m_events.filter(u"supervisor"_s), QStringList{u"supervisor 9 0"_s});
        QCoreApplication::processEvents();
        // An absence cannot be polled for, so it is checked after digit 9 was reported as not
        // sent, when the queue is done with it.
        QVERIFY(inSdk([&] { return erin->receivedDigits().empty(); }));
        release(model);
        endAll();
    }

    // A transfer that cannot start is reported as begun, then failed, and leaves none running.
    void transferWithoutAddress() {
        party("dave", OnInvite::Answer);
        auto call = connectedCall("dave");
        auto model = makeModel(call);
        inSdk([&] { model->transferTo(nullptr); });
        // The whole list is compared, so the two entries must come in this order and with nothing
        // between them.
        QTRY_COMPARE(m_events.filter(u"transfer"_s), (QStringList{u"transfer 3"_s, u"transfer 13"_s}));
        // Has to be false again, or the beginTransfer that follows would be refused.
        QVERIFY(!inSdk([&] { return model->isTransferActive(); }));
        // A second begin while one runs is refused without a signal.
        QVERIFY(inSdk([&] { return model->beginTransfer(call); }));
        // The transfer begun just above is never finished here, so it still counts as running; it
        // goes away with the model.
        QVERIFY(!inSdk([&] { return model->beginTransfer(call); }));
        release(model);
        endAll();
    }

    // A blind transfer reaches the party as a REFER and ends with Connected.
    void blindTransfer() {
        // The name was used earlier with telephone events off. As party sets a complete script,
        // that setting does not carry over.
        auto erin = party("erin", OnInvite::Answer);
        // The target has to answer too, so that the transfer can complete.
        party("frank", OnInvite::Answer);
        auto call = connectedCall("erin");
        auto model = makeModel(call);
        inSdk([&] { model->transferTo(m_core->interpretUrl("sip:frank@example.com", false)); });
        QTRY_VERIFY(m_events.contains(u"transfer 7"_s));
        // Only the first entry and the arrival of "transfer 7" are fixed; steps between them may
        // vary.
        QCOMPARE(m_events.filter(u"transfer"_s).first(), u"transfer 3"_s);
        QCOMPARE(inSdk([&] { return erin->referTargets().size(); }), size_t(1));
        release(model);
        endAll();
    }

    // Puts the call on hold and takes it back, and checks that resuming a call that is not paused
    // does nothing.
    void holdAndResume() {
        party("gina", OnInvite::Answer);
        auto call = connectedCall("gina");
        auto model = makeModel(call);
        inSdk([&] { model->resumeIfPaused(); }); // not paused: nothing
        inSdk([&] { model->setPaused(true); });
        // Paused must be reached before the next request, because resumeIfPaused ignores a call in
        // another state.
        QTRY_COMPARE(stateOf(call), State::Paused);
        inSdk([&] { model->resumeIfPaused(); });
        QTRY_COMPARE(stateOf(call), State::StreamsRunning);
        QTRY_VERIFY(m_events.contains(u"state 8"_s));
        // The list starts when the model is made, so its first two states belong to the hold. An
        // entry caused by the first resumeIfPaused would shift them and fail the comparison.
        const QStringList states = m_events.filter(u"state"_s);
        QCOMPARE(states.mid(0, 2), (QStringList{u"state 9"_s, u"state 10"_s}));
        release(model);
        endAll();
    }

    // While new calls are blocked an answer leaves the call ringing; afterwards it answers.
    void acceptWhileBlocked() {
        auto hugo = party("hugo", OnInvite::Ring);
        auto call = incomingFrom(hugo);
        QVERIFY(call);
        auto model = makeModel(call);
        // The policy belongs to the App object, which all tests here share, so the block has to be
        // lifted again before the test ends.
        const auto policy = App::getInstance()->getUpdateCallPolicy();
        policy->newCallsBlocked = true;
        inSdk([&] { model->accept(false); });
        QCoreApplication::processEvents();
        // inSdk has returned, so accept has already run and the state can be compared without
        // waiting.
        QCOMPARE(stateOf(call), State::IncomingReceived);
        policy->newCallsBlocked = false;
        inSdk([&] { model->accept(false); });
        QTRY_COMPARE(stateOf(call), State::StreamsRunning);
        // Queued to this thread: it may still be on its way when the state is read.
        QTRY_VERIFY(m_events.contains(u"localVideo 0"_s));
        // The answer set a record file in the captures folder: recording writes it.
        inSdk([&] { model->startRecording(); });
        QTRY_VERIFY(m_events.contains(u"recording 1"_s));
        const QString file = inSdk([&] { return model->getRecordFile(); });
        QVERIFY2(file.endsWith(u"_alice_.mkv"_s), qPrintable(file)); // the user of the To address
        inSdk([&] { model->stopRecording(); });
        QTRY_VERIFY(m_events.contains(u"recording 0"_s));
        // Checked only after "recording 0" arrived, when recording has stopped.
        QVERIFY(QFile::exists(file));
        release(model);
        endAll();
    }

    // While a drop plays into the call, mute and recording requests do nothing; stop still works.
    void voicemailGuard() {
        party("ivan", OnInvite::Answer);
        auto call = connectedCall("ivan");
        auto model = makeModel(call);
        const auto service = inSdk([&] { return m_model->getVoicemailService(); });
        QVERIFY(service);
        QVariantMap state;
        // Sets up everything the drop needs in one job: configuration, role, campaign and an
        // imported message, then the request itself. The order matters because later steps use
        // what earlier ones published.
        const bool started = inSdk([&] {
            auto config = m_core->getConfig();
            config->setBool("voicemail_drop", "enabled", true);
            config->setString("voicemail_drop", "organization_id", "org");
            config->setString("voicemail_drop", "campaign_ids", "c1");
            config->setString("voicemail_drop", "management", "agents");
            // Copies each published state into the local map. It has to be set before the
            // commands, which read the scope key and then the selected message from that map.
            service->setSink([&](const QVariantMap &published) { state = published; });
            service->setRole(Voicemail::Service::accountKey(m_core->getDefaultAccount()), u"agent"_s, true);
            service->command(u"campaign"_s, u"c1"_s, 0);
            // The message has to outlast the checks below, which need the drop to be still
            // playing; a very short one could end first.
            service->command(u"importBytes"_s,
                             QVariantMap{{u"wav"_s, WavFixture::wav(1, 8000, WavFixture::silence(16000 * 30))},
                                         {u"scopeKey"_s, state.value(u"scopeKey"_s)}},
                             1);
            const bool ok = service->request(call, u"ref"_s, state.value(u"scopeKey"_s).toString(),
                                             state.value(u"selected"_s).toString(), [] { return true; });
            // The sink writes to a local variable of this test by reference, from the SDK thread.
            // Removing it in the same job lets the test thread read the map afterwards, and
            // nothing writes to it once the test has returned.
            service->setSink({});
            return ok;
        });
        QVERIFY2(started, qPrintable(state.value(u"error"_s).toString()));
        // The guard applies while the message plays, so the requests wait for this status.
        QTRY_VERIFY(m_events.contains(u"voicemail 1 Playing voicemail"_s));
        inSdk([&] {
            model->setMicrophoneMuted(false); // the agent cannot speak over the message
            model->startRecording();
            model->stopRecording();
        });
        QTRY_VERIFY(m_events.contains(u"recording 0"_s));
        // An absence means something only now: the stop was requested after the unmute in the same
        // job, so its "recording 0" shows that both were handled.
        QVERIFY(m_events.filter(u"mic"_s).isEmpty());
        // Reads the call itself: it was muted for the drop, and the request to unmute changed
        // neither the signals nor the call.
        QVERIFY(inSdk([&] { return call->getMicrophoneMuted(); }));
        release(model);
        endAll();
    }
};

// A main of its own, because the tests use App::getInstance and QTEST_MAIN would set up no App.
int main(int argc, char *argv[]) {
    return runWithApp<TestCallModel>(argc, argv);
}

#include "tst_CallModel.moc"
