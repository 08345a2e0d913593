// The call test's class and what its files share: a core on the simulated network whose call
// events are recorded from its start; test thread.
#pragma once

#include "sdk/CallListener.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/WavFile.h"
#include "sdk/c/tavrel_call_c.h"
#include "sdk/engine/Sdp.h"
#include "tests/support/SimulatedCallBench.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using Script = SimulatedCallParty::Script;
using OnInvite = SimulatedCallParty::OnInvite;

// Records every call event of the core as short texts.
class Events : public CoreListener {
public:
    void onCallCreated(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call) override {
        // Holding the shared pointer keeps a reported call alive as long as this recorder, so its
        // address, the key of the maps below, cannot pass to a later call.
        created.push_back(call);
        // Read now because the call moves on: asked after the test's steps, it would give a later
        // state.
        createdStates.push_back(int(call->getState()));
    }
    void onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call, Call::State state,
                            const std::string &) override {
        states[call.get()].push_back(int(state));
        // Appended together with the state, so entry i here belongs to entry i of the call's
        // states.
        inConference[call.get()].push_back(call->getConference() != nullptr);
    }
    void onCallLogUpdated(const std::shared_ptr<Core> &, const std::shared_ptr<CallLog> &log) override {
        logs.push_back(log);
    }
    void onDtmfReceived(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &, int dtmf) override {
        // The number is taken as a character code, so 53 appends "5"; digits of all calls run
        // together in order of arrival.
        digits += char(dtmf);
    }
    void onTransferStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call, Call::State state) override {
        transfers[call.get()].push_back(int(state));
    }
    void onFirstCallStarted(const std::shared_ptr<Core> &) override { ++firstCalls; }
    void onLastCallEnded(const std::shared_ptr<Core> &) override { ++lastCalls; }
    void onAudioDevicesListUpdated(const std::shared_ptr<Core> &) override { ++deviceLists; }

    std::vector<std::shared_ptr<Call>> created;
    QList<int> createdStates; // the state of each call when it was reported
    std::map<const Call *, QList<int>> states;
    std::map<const Call *, QList<bool>> inConference; // per state event: in a conference then
    std::map<const Call *, QList<int>> transfers;
    std::vector<std::shared_ptr<CallLog>> logs;
    std::string digits;
    int firstCalls = 0, lastCalls = 0, deviceLists = 0;
};

// The simulated call bench whose core's call events are recorded from its start, with its call
// history in the file when one is named.
struct Bench : SimulatedCallBench {
    // Delegates so that one recorder can be made first and then both handed to the base and kept
    // in events.
    explicit Bench(const std::string &historyFile = {}) : Bench(historyFile, std::make_shared<Events>()) {}
    // Moves the clock in one jump and then runs a single turn of the core, so advance(1000) is one
    // iteration, not a second of small ones.
    void advance(int64_t ms) {
        TestControl::advanceClock(core, ms);
        core->iterate();
    }
    // Returns a copy that later events do not extend; a call without events yields an empty list,
    // as the lookup inserts one.
    QList<int> states(const std::shared_ptr<Call> &call) { return events->states[call.get()]; }

    std::shared_ptr<Events> events;

private:
    // The base is initialized before events, so the listener is still set when the base receives
    // it and is moved from only afterwards.
    Bench(const std::string &historyFile, std::shared_ptr<Events> listener)
        : SimulatedCallBench(historyConfig(historyFile), listener), events(std::move(listener)) {}
    // Static because it runs while the base's arguments are evaluated, before any part of the
    // bench exists.
    static std::shared_ptr<Config> historyConfig(const std::string &historyFile) {
        auto config = Factory::get()->createConfig("");
        // Without a name the key stays unset rather than being set to an empty text.
        if (!historyFile.empty())
            config->setString("storage", "call_logs_db_uri", historyFile);
        return config;
    }
};
// Qt Test runs the private slots in the order declared; a slot ending in _data is not a test but
// supplies the rows for the one named without the suffix.
class TestCall : public QObject {
    Q_OBJECT

private slots:
    void statePaths_data();
    void statePaths();
    void callListAndLookups();
    void earlyUpdateDialog_data();
    void earlyUpdateDialog();
    void earlyUpdateGlareAndTimeOut();
    void customHeadersAndPrivacyOnInvite_data();
    void customHeadersAndPrivacyOnInvite();
    void headerInjectionRefused();
    void remoteHeadersOfIncomingInvite();
    void placingRefused();
    void answerRetransmittedToEndedCall();
    void offerlessInviteAnsweredInAck();
    void dtmfSwitches_data();
    void dtmfSwitches();
    void dtmfRefusals();
    void dtmfReceived();
    void dtmfSequencePaced();
    void telephoneEventNegotiation();
    void callLogsPersistAndRemove();
    void maxCallLogs();
    void maxCallLogsPrunesTheFile();
    void refKeyOfStoredLogIsSaved();
    void callCutShortIsInTheNextHistory_data();
    void callCutShortIsInTheNextHistory();
    void historyClearedDuringACallKeepsIt();
    void callEndRefusedByTheHistoryIsStoredLater();
    void unreadableHistoryStartsEmpty();
    void inviteChallenge_data();
    void inviteChallenge();
    void transfer_data();
    void transfer();
    void transferWithoutOutcomeFails();
    void attendedTransferReportsOnBothCalls();
    void mergeIntoLocalConference();
    void recordingWritesWav();
    void zrtpTokenCheck();
    // Paired with stopEndsLiveCalls by name, so the slots between them do not matter.
    void stopEndsLiveCalls_data();
    void reInviteGlareRefused();
    void holdRefusedWith491RetriedOnce_data();
    void holdRefusedWith491RetriedOnce();
    void stopEndsLiveCalls();

private:
    // One directory for the whole run, removed with the test object: a file left by one test is
    // still there for the next, so tests needing a fresh history need their own file names.
    QTemporaryDir m_dir;
};
