// The core owner's call events, outgoing outcomes, blocked calls, auto-answer and history sweep; SDK thread.
#include "CoreModel.h"

#include "CoreModelPrivate.h"

#include "model/dnd/DndCallRouter.h"
#include "model/history/HistoryRetention.h"
#include "model/history/SipStore.h"
#include "model/setting/PrivacyConfig.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "model/voicemail/Service.h"

#include "model/core/IApplicationPort.h"
#include "tool/thread/Thread.h"

#include <QDateTime>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace CoreModelPrivate;

namespace {

// [ui_<identity URI>] notifications_allowed, default on.
bool notificationsAllowed(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account) {
    // Missing params and a missing identity both end as a null identity. No section name can be
    // built from that, so the default, allowed, applies.
    const auto params = account->getParams();
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    if (!identity)
        return true;
    return core->getConfig()->getBool("ui_" + identity->asStringUriOnly(), "notifications_allowed", true);
}

} // namespace

// --- Call events ----------------------------------------------------------------------------

bool CoreModel::newCallsBlocked() const {
    // Without an application port nothing can block calls, so the answer is false.
    IApplicationPort *application = IApplicationPort::instance();
    return application && application->newCallsBlocked();
}

void CoreModel::storeOutgoingOutcome(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
    using S = tavrel::Call::State;
    // An answered call passes here more than once, at Connected and again at End and Released, and
    // each pass writes under the same address and call id.
    if (!m_sipStore || call->getDir() != tavrel::Call::Dir::Outgoing ||
        (state != S::Connected && state != S::Error && state != S::End && state != S::Released))
        return;
    const auto callLog = call->getCallLog();
    // A call's own error may be a success answer while its log holds the refusal.
    auto error = call->getErrorInfo();
    // If the call reports 200 and its log 486, then 486 is stored. If the call itself reports 486,
    // that is kept. When the log has no error info, the call's own stays in use.
    if ((!error || error->getProtocolCode() <= 299) && callLog && callLog->getErrorInfo())
        error = callLog->getErrorInfo();
    // The local address is part of the stored key, so nothing is written without it. A null log
    // also gives a null address, which makes the later uses of the log valid.
    const auto local = callLog ? callLog->getLocalAddress() : nullptr;
    if (!local)
        return;
    // At End the state no longer tells whether the call was answered, so the log decides: a
    // duration of 12 seconds still counts as connected, while a refused call with duration 0 and
    // no Success status does not.
    const bool connected = state == S::Connected || callLog->getStatus() == tavrel::Call::Status::Success ||
                           callLog->getDuration() > 0;
    const int code = error ? error->getProtocolCode() : 0;
    if (!m_sipStore->put(app(local->asStringUriOnly()), app(callLog->getCallId()), code, connected))
        qWarning().noquote() << log().arg(u"Unable to persist final call outcome"_s);
}

void CoreModel::declineIfStillBlocked(const std::shared_ptr<tavrel::Call> &call) {
    // This runs a turn after the call arrived. By then the block may be lifted or the call
    // answered or ended, so both are checked again and only a call still ringing is declined.
    const auto state = call->getState();
    if (newCallsBlocked() &&
        (state == tavrel::Call::State::IncomingReceived || state == tavrel::Call::State::IncomingEarlyMedia))
        call->decline(tavrel::Reason::Declined);
}

void CoreModel::onCallStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                   tavrel::Call::State state, const std::string &message) {
    // The outcome is stored before any listener hears of the state, so one that reads the store in
    // response finds it written.
    storeOutgoingOutcome(call, state);
    if (m_voicemailService)
        m_voicemailService->callActivity();
    qInfo().noquote() << log().arg(u"Call state changed"_s) << static_cast<const void *>(call.get()) << int(state);

    const bool incoming =
        state == tavrel::Call::State::IncomingReceived || state == tavrel::Call::State::IncomingEarlyMedia;
    // A blocked incoming call does not reach the do-not-disturb router, but the signals below are
    // still emitted for it. The block is asked about only for the two incoming states.
    if (incoming && newCallsBlocked()) {
        // A later turn: the call is declined after every listener has seen it arrive.
        QMetaObject::invokeMethod(this, [this, call] { declineIfStillBlocked(call); }, Qt::QueuedConnection);
    } else {
        if (m_dndRouter)
            m_dndRouter->onCallStateChanged(call, state);
        // Tones are switched off only when the last call ends with do-not-disturb enabled. While
        // another call is counted they stay as they are.
        if (state == tavrel::Call::State::End && core && SettingsModel::dndEnabled(core->getConfig()) &&
            core->getCallsNb() == 0) {
            // Through the settings model, so that its mirror on the GUI thread hears of it.
            if (const auto settings = SettingsModel::getInstance())
                settings->setCallToneIndicationsEnabled(false);
            else
                core->enableCallToneIndications(false);
        }
    }
    // The application sets every account of its list Busy while a call is left, else Online.
    emit accountsPresenceRequested(core && core->getCallsNb() > 0 ? TavrelEnums::Presence::Busy
                                                                   : TavrelEnums::Presence::Online);
    emit callStateChanged(core, call, state, message);
}

void CoreModel::onCallLogUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::CallLog> &callLog) {
    if (callLog) {
        if (m_sipStore && callLog->getDir() == tavrel::Call::Dir::Outgoing) {
            const auto local = callLog->getLocalAddress();
            const auto error = callLog->getErrorInfo();
            // The same test as for a call event, but without a state to look at, so the log's
            // status and duration alone decide.
            const bool connected = callLog->getStatus() == tavrel::Call::Status::Success || callLog->getDuration() > 0;
            // Without a local address the write is not attempted, so the warning means a failed
            // write and not a missing key.
            if (local && !m_sipStore->put(app(local->asStringUriOnly()), app(callLog->getCallId()),
                                          error ? error->getProtocolCode() : 0, connected))
                qWarning().noquote() << log().arg(u"Unable to persist history outcome metadata"_s);
        }
        if (callLog->getStatus() == tavrel::Call::Status::Missed)
            emit unreadNotificationsChanged();
    }
    // The sweep changes the call logs, so it waits for the event loop and does not run inside the
    // core's own callback. It is scheduled even when the log is null.
    QTimer::singleShot(0, this, &CoreModel::sweepHistory);
    emit callLogUpdated(core, callLog);
}

void CoreModel::onCallCreated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &call) {
    emit callCreated(call);
}

void CoreModel::onCallEncryptionChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                        bool on, const std::string &authenticationToken) {
    emit callEncryptionChanged(core, call, on, authenticationToken);
}

void CoreModel::onCallStatsUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                   const std::shared_ptr<const tavrel::CallStats> &stats) {
    emit callStatsUpdated(core, call, stats);
}

void CoreModel::onDtmfReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                               int dtmf) {
    emit dtmfReceived(core, call, dtmf);
}

void CoreModel::onTransferStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                       tavrel::Call::State state) {
    emit transferStateChanged(core, call, state);
}

void CoreModel::onFirstCallStarted(const std::shared_ptr<tavrel::Core> &) {
    emit firstCallStarted();
}

void CoreModel::onLastCallEnded(const std::shared_ptr<tavrel::Core> &) {
    emit lastCallEnded();
}

void CoreModel::onConferenceStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                         const std::shared_ptr<tavrel::Conference> &conference,
                                         tavrel::Conference::State state) {
    emit conferenceStateChanged(core, conference, state);
}

// --- Auto-answer -----------------------------------------------------------------------------

bool CoreModel::autoAnswer(const std::shared_ptr<tavrel::Call> &call) {
    // True is returned only once the call has been accepted. Each false leaves the call unanswered
    // for the caller to handle.
    if (!m_core || !call)
        return false;
    const auto settings = SettingsModel::getInstance();
    // Without the settings model the stored value is read directly: a missing entry reads as 0,
    // which is off, and any other number is on.
    const bool enabled = settings ? settings->getAutoAnswerEnabled()
                                  : m_core->getConfig()->getInt(SettingsModel::UiSection, "auto_answer", 0) != 0;
    if (!enabled)
        return false;
    // The account is looked up by the address that was called. If none matches, there are no
    // account settings to respect and auto-answer goes on.
    if (const auto account = ToolModel::findAccount(call->getToAddress());
        account && !notificationsAllowed(m_core, account)) {
        qInfo().noquote() << log().arg(u"Auto answer is enabled but notifications are disabled for the called account : "
                                       u"let the account settings handle the call"_s);
        return false;
    }
    // The incoming call is itself counted, so 1 means it is alone and may be answered, while 2
    // means another call exists.
    if (m_core->getCallsNb() > 1) {
        qInfo().noquote() << log().arg(u"Auto answer is enabled but another call is running : let the user choose"_s);
        return false;
    }
    qInfo().noquote() << log().arg(u"Auto answer is enabled, accepting incoming call"_s);
    // Audio only; the record file and the account the call was created with are kept.
    auto params = m_core->createCallParams(call);
    params->enableAudio(true);
    params->enableVideo(false);
    // Checked as the last step before accepting, so a block in force at that moment wins over
    // auto-answer.
    if (newCallsBlocked())
        return false;
    // A non-zero result means the accept failed, and the application is then not told of an
    // answered call.
    if (call->acceptWithParams(params) != 0)
        return false;
    // Without a log the id is empty, and the application is still asked to show the call.
    const auto callLog = call->getCallLog();
    const QString callId = callLog ? app(callLog->getCallId()) : QString();
    if (IApplicationPort *application = IApplicationPort::instance())
        application->showAutoAnsweredCall(callId);
    return true;
}

// --- History sweep ---------------------------------------------------------------------------

void CoreModel::sweepHistory() {
    Thread::mustBeInTavrelThread(u"void CoreModel::sweepHistory()"_s);
    // The sweep is started by a timer, so the core may be gone or no longer running when it fires.
    // Nothing is touched then.
    if (!m_core || m_core->getGlobalState() != tavrel::GlobalState::On)
        return;
    // Created on the first sweep and kept, so later sweeps work with the same object.
    if (!m_historyRetention)
        m_historyRetention = std::make_unique<HistoryRetention>();
    // The administrator's lock, when set, is the limit in force.
    const int days = PrivacyConfig::retentionDays(m_core->getConfig());
    // Retention comes first because the steps below compare against the logs that remain. A log
    // removed here is absent from the live set, so its outcome entry can be dropped in the same
    // sweep.
    const auto outcome =
        sweepCallHistory(*m_historyRetention, m_core, days, QDateTime::currentSecsSinceEpoch());
    if (m_voicemailService)
        m_voicemailService->reconcile();

    if (m_sipStore) {
        // Holds the keys of all logs that still exist. A call found both in the history and among
        // the current calls yields the same key and is held once.
        QSet<QString> live;
        const auto addKey = [&live](const std::shared_ptr<tavrel::CallLog> &callLog) {
            if (!callLog)
                return;
            const auto local = callLog->getLocalAddress();
            if (!local)
                return;
            // Built from the same local address and call id that are passed when an outcome is
            // stored, so the two match. A log without a local address never had an entry and is
            // left out.
            live.insert(CallHistory::SipStore::key(app(local->asStringUriOnly()), app(callLog->getCallId())));
        };
        // The list is bounded by this maximum, so it is lifted while reading and put back
        // afterwards. With a limit of 30 and 45 logs, 15 would otherwise look deleted and lose
        // their outcomes.
        const int limit = m_core->getMaxCallLogs();
        m_core->setMaxCallLogs(-1);
        for (const auto &callLog : m_core->getCallLogs())
            addKey(callLog);
        m_core->setMaxCallLogs(limit);
        // Calls in progress keep their files even when their log is not listed.
        for (const auto &call : m_core->getCalls())
            addKey(call->getCallLog());
        // The live set must be complete by now, since entries outside it count as leftovers. A
        // failure is only logged, and the next sweep starts again from a fresh set.
        if (!m_sipStore->reconcile(live))
            qWarning().noquote() << log().arg(u"History outcome cleanup failed; will retry"_s);
    }

    // A failure alone also emits the signal: 0 removed and 1 failed still makes listeners look
    // again, while 0 and 0 stays silent.
    if (outcome.removed > 0 || outcome.failed > 0)
        emit callHistoryPruned();
    if (outcome.failed > 0)
        qWarning().noquote() << log().arg(u"Call history retention encountered a storage failure; will retry"_s);
}
