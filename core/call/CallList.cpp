/*
 * Keeps the rows of live calls in step with the SDK across two threads. SDK objects are read in
 * the model's thread, and the results are posted to the list's thread, where rows, flags and the
 * current call change. Once setSelf has wired both directions, a full rebuild loads the existing
 * calls, callCreated appends new ones, and each core's stateChanged drives applyState until
 * Released removes the row. A merge takes the same round trip: it runs in the SDK thread and comes
 * back only to report a failure.
 */
#include "CallList.h"

#include "core/IGuiApplicationPort.h"
#include "core/call/CallGui.h"
#include "core/conference/ConferenceCore.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "model/voicemail/Service.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "sdk/Participant.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallList)

namespace {
// Qt's translate returns the key itself when it finds no translation, so equality with the key
// means "untranslated": "local_group_call" then shows as "Group call" instead of the raw key.
QString listText(const char *key, const char *english) {
    const QString translated = QCoreApplication::translate("CallList", key);
    return translated == QLatin1String(key) ? QString::fromUtf8(english) : translated;
}

// True only when the local participant is known and is not admin; a call without a conference, or
// a conference without a local participant, counts as false.
bool nonAdminConference(const std::shared_ptr<tavrel::Conference> &conference) {
    const auto me = conference ? conference->getMe() : nullptr;
    return me && !me->isAdmin();
}
} // namespace

QSharedPointer<CallList> CallList::create() {
    // With deleteLater as deleter the last reference may be dropped in any thread: the deletion
    // runs in the list's own thread, as the destructor's check requires.
    QSharedPointer<CallList> list(new CallList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread())
        list->moveToThread(gui);
    // The wiring needs the shared pointer, so it can't happen in the constructor.
    list->setSelf(list);
    return list;
}

CallList::CallList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    // Stops the QML engine from collecting an object whose lifetime the shared pointer rules.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_failureNotifier = new CallFailureNotifier(this);
    // Signal to signal: whoever listens to the list hears the notifier's failures without knowing
    // the notifier.
    connect(m_failureNotifier, &CallFailureNotifier::callCreateFailed, this, &CallList::callCreateFailed);
    connect(m_failureNotifier, &CallFailureNotifier::mergeCallsFailed, this, &CallList::mergeCallsFailed);
}

CallList::~CallList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    // Handles still alive belong to no engine any more (the application deletes its engine
    // first) or to a C++ caller that never frees them.
    for (const QPointer<CallGui> &handle : std::as_const(m_handles))
        delete handle.data();
}

// Const because data() and getCurrentCall() call it, hence the mutable handle list. The bit test
// is true for powers of two: at 64 entries 64 & 63 is 0 and the sweep runs, at 65 the result is 64
// and it doesn't. If nothing was freed at 64, the next sweep comes at 128.
CallGui *CallList::handOut(const QSharedPointer<CallCore> &core) const {
    // Amortised: the freed entries go each time the list doubled since the last sweep.
    if (m_handles.size() >= 64 && (m_handles.size() & (m_handles.size() - 1)) == 0)
        m_handles.removeIf([](const QPointer<CallGui> &handle) { return handle.isNull(); });
    auto *handle = new CallGui(core);
    m_handles.append(handle);
    return handle;
}

void CallList::setSelf(QSharedPointer<CallList> me) {
    const auto coreModel = CoreModel::getInstance();
    // Without a CoreModel nothing is wired and no rows are loaded.
    if (!coreModel)
        return;
    m_modelConnection = SafeConnection<CallList, CoreModel>::create(me, coreModel);
    auto connection = m_modelConnection;

    // Rebuild in two hops: the inner step collects plain results in the SDK thread, and the last
    // one applies them in the main thread, so the SDK is never read from the GUI side.
    connection->connectFromCore(&CallList::lUpdate, [this, connection]() {
        connection->invokeToModel([this, connection]() {
            Thread::mustBeInTavrelThread(getClassName());
            const auto sdkCore = CoreModel::getInstance() ? CoreModel::getInstance()->getCore() : nullptr;
            QList<QSharedPointer<CallCore>> cores;
            QSharedPointer<CallCore> current;
            bool nonAdmin = false;
            if (sdkCore) {
                const auto currentCall = sdkCore->getCurrentCall();
                for (const auto &call : sdkCore->getCalls()) {
                    auto core = createCallCore(call);
                    // A call with a voicemail drop running keeps its row but is not made current.
                    if (call == currentCall && !core->getVoicemailBusy())
                        current = core;
                    if (nonAdminConference(call->getConference()))
                        nonAdmin = true;
                    cores << core;
                }
            }
            connection->invokeToCore([this, cores, current, nonAdmin]() {
                Thread::mustBeInMainThread(getClassName());
                // The rows go in first because haveCall is derived from rowCount().
                ListProxy::resetData(cores);
                setHaveCall(rowCount() > 0);
                setHaveNonAdminMeeting(nonAdmin);
                setCurrentCallCore(current);
            });
        });
    });
    // A successful merge ends in the SDK thread without any signal from here; each other outcome
    // returns to the GUI thread for the signal and the popup.
    connection->connectFromCore(&CallList::lMergeAll, [this, connection]() {
        connection->invokeToModel([this, connection]() {
            const auto outcome = mergeAll();
            if (outcome == CallFailureNotifier::Merged)
                return;
            qWarning().noquote() << log().arg(u"Failed to merge calls"_s);
            connection->invokeToCore([this, outcome]() {
                m_failureNotifier->reportMerge(outcome);
                IGuiApplicationPort *app = IGuiApplicationPort::instance();
                QObject *window = app ? app->getCallsWindow() : nullptr;
                Utils::showInformationPopup(listText("info_popup_error_title", "Error"),
                                            listText("info_popup_merge_calls_failed_message", "Failed to merge calls !"),
                                            false, window);
            });
        });
    });
    // Clears the flags and the current call only. The rows stay until each core reports Released.
    connection->connectFromModel(&CoreModel::lastCallEnded, [this, connection]() {
        connection->invokeToCore([this]() {
            setHaveCall(false);
            setHaveNonAdminMeeting(false);
            setCurrentCall(nullptr);
        });
    });
    // The core is created before the hop, while still in the model's thread; the row is added
    // afterwards in the list's thread.
    connection->connectFromModel(&CoreModel::callCreated, [this, connection](const std::shared_ptr<tavrel::Call> &call) {
        const auto core = createCallCore(call);
        connection->invokeToCore([this, core]() {
            // Tested before the append: the first call becomes current at once, whereas a later
            // one has to reach a state such as OutgoingProgress or StreamsRunning in applyState.
            if (rowCount() == 0)
                setCurrentCallCore(core);
            const int row = rowCount();
            // Qt wants the insertion announced before the data changes. With 2 rows present the
            // new index is 2, the old count.
            beginInsertRows(QModelIndex(), row, row);
            m_list << core.objectCast<QObject>();
            endInsertRows();
            setHaveCall(rowCount() > 0);
            updateHaveNonAdminMeeting();
        });
    });
    // Must follow the connections above, since this signal triggers the first load through the
    // lUpdate handler.
    emit lUpdate();
}

QSharedPointer<CallCore> CallList::createCallCore(const std::shared_ptr<tavrel::Call> &call) {
    auto core = CallCore::create(call);
    // onStateChanged identifies the core through sender(), so it has to be reached by this
    // connection and not by a plain call.
    connect(core.data(), &CallCore::stateChanged, this, &CallList::onStateChanged);
    return core;
}

// Serves role 0 alone, and each successful read makes a new handle. Code that just needs the core
// should use the shared list instead.
QVariant CallList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const auto core = coreAt(index.row());
    return core ? QVariant::fromValue(handOut(core)) : QVariant();
}

// Forgets the reported Call-IDs along with the rows, so a call that returns under the same ID can
// announce its end again.
void CallList::resetData() {
    ListProxy::resetData();
    setHaveCall(false);
    setHaveNonAdminMeeting(false);
    setCurrentCallCore(nullptr);
    m_endedCallIds.clear();
}

// Compares cores, not handles: two handles on one call count as the same current call and cause no
// signal.
void CallList::setCurrentCallCore(QSharedPointer<CallCore> call) {
    if (m_currentCall == call)
        return;
    m_currentCall = std::move(call);
    emit currentCallChanged();
}

CallGui *CallList::getCurrentCall() const {
    return m_currentCall ? handOut(m_currentCall) : nullptr;
}

void CallList::setCurrentCall(CallGui *call) {
    setCurrentCallCore(call ? call->getSharedCore() : nullptr);
}

void CallList::setHaveCall(bool haveCall) {
    if (m_haveCall == haveCall)
        return;
    m_haveCall = haveCall;
    emit haveCallChanged();
}

void CallList::setHaveNonAdminMeeting(bool haveNonAdminMeeting) {
    if (m_haveNonAdminMeeting == haveNonAdminMeeting)
        return;
    m_haveNonAdminMeeting = haveNonAdminMeeting;
    emit haveNonAdminMeetingChanged();
}

// Recomputes the flag from the cores, in contrast to the rebuild, which asks the SDK conferences.
// One meeting where the local user is known and not admin is enough.
void CallList::updateHaveNonAdminMeeting() {
    bool nonAdmin = false;
    for (const auto &core : getSharedList<CallCore>()) {
        const auto conference = core ? core->getConferenceCore() : nullptr;
        if (!conference)
            continue;
        const auto me = conference->getMe();
        const bool admin = me && me->isAdmin();
        qDebug().noquote() << log().arg(u"call is conference, me admin : %1"_s.arg(admin ? u"true"_s : u"false"_s))
                           << me.data();
        if (me && !admin)
            nonAdmin = true;
    }
    setHaveNonAdminMeeting(nonAdmin);
}

QSharedPointer<CallCore> CallList::getNextCall() const {
    for (const auto &core : getSharedList<CallCore>()) {
        if (core && core != m_currentCall && !core->getVoicemailBusy())
            return core;
    }
    return nullptr;
}

QSharedPointer<CallCore> CallList::getFirstIncommingPendingCall() const {
    for (const auto &core : getSharedList<CallCore>()) {
        if (core && core->getState() == TavrelEnums::CallState::IncomingReceived)
            return core;
    }
    return nullptr;
}

QSharedPointer<CallCore> CallList::findCallByCallId(const QString &callId) const {
    if (callId.isEmpty())
        return nullptr;
    for (const auto &core : getSharedList<CallCore>()) {
        if (core && core->getCallId() == callId)
            return core;
    }
    return nullptr;
}

QSharedPointer<CallCore> CallList::coreAt(int row) const {
    return m_list.value(row).objectCast<CallCore>();
}

void CallList::onStateChanged() {
    if (auto *sender = qobject_cast<CallCore *>(QObject::sender()))
        applyState(sender);
}

void CallList::applyState(CallCore *sender) {
    using State = TavrelEnums::CallState;
    // The signal gives a raw pointer; the lookup gives the shared one that the current call needs,
    // plus the row to remove.
    int row = -1;
    const auto held = get(sender, &row).objectCast<CallCore>();
    switch (sender->getState()) {
    case State::IncomingReceived:
    case State::PushIncomingReceived:
    case State::OutgoingInit:
        if (!sender->getVoicemailBusy())
            emit callStarting();
        break;
    case State::OutgoingProgress:
    case State::StreamsRunning:
    case State::Resuming:
        if (!sender->getVoicemailBusy())
            setCurrentCallCore(held);
        break;
    case State::Error:
    case State::End: {
        const QString callId = sender->getCallId();
        // Error followed by End on one call announces a single end: the first adds the Call-ID,
        // the second finds it and stops.
        if (m_endedCallIds.contains(callId))
            break;
        m_endedCallIds.insert(callId);
        emit callEnded(callId);
        // A supervision call is no customer call: it has no outcome to record.
        if (sender->getDir() == TavrelEnums::CallDir::Outgoing && !sender->getVoicemailBusy() &&
            !sender->isConference() && !sender->isSupervision())
            emit manualCallEnded(callId);
        break;
    }
    case State::Released: {
        // A core that has no row is ignored, which also keeps an unset row index away from the
        // removal below.
        if (!held)
            break;
        // No later state change of this core may reach the list once its row is going.
        disconnect(sender, nullptr, this, nullptr);
        if (held == m_currentCall) {
            // Chosen while the released call is still current, so getNextCall skips it although
            // its row still exists.
            const auto next = getNextCall();
            // An attempt that never connected (a consult call nobody took) hands nothing back:
            // the held party stays on hold until the user, told why the attempt failed, resumes.
            const bool failedAttempt = held->getDir() == TavrelEnums::CallDir::Outgoing && !held->getIsStarted() &&
                                       !held->getLastErrorMessage().isEmpty();
            // Only a paused call is asked to resume. After a failed attempt the next call still
            // becomes current, but stays on hold.
            if (next && next->getState() == State::Paused && !failedAttempt)
                emit next->lResumeIfPaused();
            setCurrentCallCore(next);
        }
        // The ID is needed only to suppress repeats while the row lives; dropping it keeps the set
        // from growing.
        m_endedCallIds.remove(sender->getCallId());
        beginRemoveRows(QModelIndex(), row, row);
        m_list.removeAt(row);
        endRemoveRows();
        // After the removal, so the last row leaving turns the flag off.
        setHaveCall(rowCount() > 0);
        updateHaveNonAdminMeeting();
        break;
    }
    default:
        break;
    }
}

// Runs in the SDK thread. One pass over the calls looks for a reason to refuse and for a
// conference to reuse; failing that a conference is created, and then the calls are added.
CallFailureNotifier::MergeOutcome CallList::mergeAll() {
    Thread::mustBeInTavrelThread(log().arg(u"CallList::mergeAll()"_s));
    const auto coreModel = CoreModel::getInstance();
    const auto sdkCore = coreModel ? coreModel->getCore() : nullptr;
    if (!sdkCore)
        return CallFailureNotifier::NoConference;
    const auto calls = sdkCore->getCalls();
    const auto service = coreModel->getVoicemailService();
    bool refused = false;
    std::shared_ptr<tavrel::Conference> chosen;
    for (const auto &call : calls) {
        // One call with a voicemail being dropped refuses the whole merge, before any conference
        // is created or changed.
        if (service && service->dropping(call)) {
            refused = true;
            break;
        }
        const auto conference = call->getConference();
        if (!conference)
            continue;
        const auto params = conference->getCurrentParams();
        // Conferences with video, or without readable parameters, refuse the merge as well.
        if (!params || params->videoEnabled()) {
            refused = true;
            break;
        }
        const auto me = conference->getMe();
        // The first conference where the local user is admin wins; later ones don't replace it.
        if (me && me->isAdmin() && !chosen)
            chosen = conference;
    }
    // Refusal outranks the other outcomes, so the zeros passed here have no influence.
    if (refused)
        return CallFailureNotifier::classifyMerge(true, bool(chosen), 0, 0);
    // Without a default account no conference is created, and the result is NoConference.
    if (!chosen) {
        const auto account = sdkCore->getDefaultAccount();
        const auto accountParams = account ? account->getParams() : nullptr;
        if (accountParams) {
            const auto settings = SettingsModel::getInstance();
            const bool forceLocal = settings && settings->getForceLocalConference();
            const bool noFactory = !accountParams->getAudioVideoConferenceFactoryAddress();
            // The subject says "local" when the account has no factory address or the setting
            // forces it.
            const QString subject = noFactory || forceLocal ? listText("local_group_call", "Group call")
                                                            : listText("remote_group_call", "Remote group call");
            chosen = ToolModel::createConference(subject, nullptr, forceLocal, false);
        }
    }
    // Counts the live calls outside the chosen conference. With three calls, two already inside
    // and one ended, the count is 0 and the outcome is NothingToMerge.
    int candidates = 0;
    for (const auto &call : calls) {
        if (call->getConference() != chosen && !call->isEnded())
            ++candidates;
    }
    // Stays 0 when nothing is added; classifyMerge tests the conference and the count first, so a
    // skipped add is not taken for a success.
    int addResult = 0;
    if (chosen && candidates > 0)
        addResult = chosen->addParticipants(calls);
    return CallFailureNotifier::classifyMerge(false, bool(chosen), candidates, addResult);
}
