// The application object's side of the keyboard shortcuts: the calls they see and what they do to
// calls and windows; GUI thread.
#include "App.h"

#include "core/voicemaildrop/VoicemailDropCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "tool/Utils.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

QString callObjectKey(const CallCore *call) {
    return call ? call->getCallReference() : QString();
}

QSharedPointer<CallCore> findCallBySnapshotId(const QList<QSharedPointer<CallCore>> &calls, const QString &id) {
    if (id.isEmpty())
        return nullptr;
    for (const auto &call : calls) {
        if (call && (call->getCallId() == id || callObjectKey(call.data()) == id))
            return call;
    }
    return nullptr;
}

KeyboardShortcutsBackend App::keyboardShortcutsBackend() {
    KeyboardShortcutsBackend backend;
    backend.callSnapshots = [this] { return callSnapshots(); };
    backend.acceptCall = [this](const QString &id) { acceptCallByShortcut(id); };
    backend.declineCall = [this](const QString &id) { declineCallByShortcut(id); };
    backend.terminateCall = [this](const QString &id) { terminateCallByShortcut(id); };
    backend.terminateAllCalls = [this](const QString &id) { terminateAllCallsByShortcut(id); };
    backend.cycleWindows = [this](int step) { cycleWindows(step); };
    backend.dropVoicemail = [this](const QString &id) { dropVoicemailByShortcut(id); };
    return backend;
}

int App::snapshotState(TavrelEnums::CallState state) {
    using S = TavrelEnums::CallState;
    switch (state) {
    case S::Idle:
        return 0;
    case S::IncomingReceived:
    case S::PushIncomingReceived:
    case S::IncomingEarlyMedia:
        return 1;
    case S::OutgoingInit:
    case S::OutgoingProgress:
    case S::OutgoingRinging:
    case S::OutgoingEarlyMedia:
        return 2;
    case S::Pausing:
    case S::Paused:
    case S::Resuming:
    case S::PausedByRemote:
        return 4;
    case S::Error:
    case S::End:
    case S::Released:
        return 5;
    default:
        return 3;
    }
}

QList<KeyboardShortcutsCallSnapshot> App::callSnapshots() const {
    QList<KeyboardShortcutsCallSnapshot> snapshots;
    if (!m_callList)
        return snapshots;
    const auto account = m_accountList ? m_accountList->getDefaultAccountCore() : nullptr;
    const bool conferenceFactory = account && !account->getAudioVideoConferenceFactoryAddress().isEmpty();
    const auto current = m_callList->getCurrentCallCore();
    for (const auto &call : m_callList->getSharedList<CallCore>()) {
        if (!call)
            continue;
        KeyboardShortcutsCallSnapshot snapshot;
        snapshot.objectKey = callObjectKey(call.data());
        snapshot.callId = call->getCallId().isEmpty() ? snapshot.objectKey : call->getCallId();
        snapshot.state = snapshotState(call->getState());
        snapshot.current = call == current;
        snapshot.localConference = call->getConferenceCore() && !conferenceFactory;
        snapshots.append(snapshot);
    }
    return snapshots;
}

void App::acceptCallByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (!call)
        return;
    qInfo() << "Accept call with shortcut :" << call.data();
    Utils::openCallsWindow(new CallGui(call));
    emit call->lAccept(false);
}

void App::declineCallByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (!call)
        return;
    qInfo() << "Decline call with shortcut :" << call.data();
    emit call->lDecline();
}

void App::terminateCallByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (!call)
        return;
    qInfo() << "Terminate active/outgoing call with shortcut :" << call.data();
    emit call->lTerminate();
}

void App::terminateAllCallsByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (call)
        emit call->lTerminateAllCalls();
}

void App::cycleWindows(int step) {
    QList<QQuickWindow *> candidates;
    if (auto *main = qobject_cast<QQuickWindow *>(m_mainWindow.data()); main && main->isVisible())
        candidates.append(main);
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick || candidates.contains(quick) || !quick->isVisible())
            continue;
        const Qt::WindowType type = quick->type();
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        if (quick->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        candidates.append(quick);
    }
    const int count = int(candidates.size());
    if (count < 2)
        return;
    auto *focus = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow());
    QObject *reference = focus && candidates.contains(focus) ? focus : m_lastActiveWindow.data();
    const int index = std::max(0, int(candidates.indexOf(qobject_cast<QQuickWindow *>(reference))));
    QQuickWindow *target = candidates.at(((index + step) % count + count) % count);
    Utils::smartShowWindow(target);
    QQuickItem *content = target->contentItem();
    QQuickItem *active = target->activeFocusItem();
    if ((!active || active == content) && content && !content->scopedFocusItem()) {
        if (QQuickItem *first = content->nextItemInFocusChain(true))
            first->forceActiveFocus(Qt::TabFocusReason);
    }
}

void App::dropVoicemailByShortcut(const QString &id) {
    if (!m_voicemailDrop || !m_callList)
        return;
    const auto call = findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id);
    if (!call)
        return;
    CallGui handle(call);
    m_voicemailDrop->drop(&handle);
}
