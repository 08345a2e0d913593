/*
 * Matches key presses from an application-wide event filter against a table of bindings and turns
 * each match into a request to the backend. The call actions take a fresh snapshot of the calls on
 * each press, so no call list is kept between presses. Accept, decline and hang-up then go through
 * the same steps: forget in-flight keys whose call has moved on, pick a target, compare its key,
 * record it, start the release timer and ask the backend. One shared instance is kept for the
 * process and replaced when the window changes.
 */
#include "KeyboardShortcuts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

using Phase = KeyboardShortcutsCallSnapshot::Phase;

std::shared_ptr<KeyboardShortcuts> KeyboardShortcuts::s_keyboardShortcuts;

// Without a window the object has no bindings and installs no filter, but its slots can still be
// called and act through the backend.
KeyboardShortcuts::KeyboardShortcuts(QQuickWindow *window, KeyboardShortcutsBackend backend)
    : m_window(window), m_backend(std::move(backend)) {
    for (QTimer *timer : {&m_acceptReleaseTimer, &m_declineReleaseTimer, &m_hangupReleaseTimer})
        timer->setSingleShot(true);
    connect(&m_acceptReleaseTimer, &QTimer::timeout, this, [this] { m_acceptInFlightKey.clear(); });
    connect(&m_declineReleaseTimer, &QTimer::timeout, this, [this] { m_declineInFlightKey.clear(); });
    connect(&m_hangupReleaseTimer, &QTimer::timeout, this, [this] { m_hangupInFlightKey.clear(); });
    if (!window)
        return;
    // Looks up the callable when the key is pressed, so a backend set later takes effect without
    // rebuilding the bindings.
    const auto cycle = [this](int step) {
        if (m_backend.cycleWindows)
            m_backend.cycleWindows(step);
    };
    m_bindings = {
        {Qt::CTRL | Qt::SHIFT | Qt::Key_V, false, [this] { onDropVoicemailShortcut(); }},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_A, false, [this] { onAcceptCallShortcut(); }},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_D, false, [this] { onDeclineCallShortcut(); }},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_H, false, [this] { onHangupCallShortcut(); }},
        {QKeyCombination(Qt::Key_F6), true, [cycle] { cycle(1); }},
        {Qt::SHIFT | Qt::Key_F6, true, [cycle] { cycle(-1); }},
    };
    QCoreApplication::instance()->installEventFilter(this);
    m_listening = true;
}

KeyboardShortcuts::~KeyboardShortcuts() {
    // The shared instance is static and may outlive the application object, in which case there is
    // nothing left to remove the filter from.
    if (m_listening && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool KeyboardShortcuts::eventFilter(QObject *watched, QEvent *event) {
    // A key press reaches the window first, then its items: it is read once, at the window.
    if (event->type() != QEvent::KeyPress || !m_window || !qobject_cast<QWindow *>(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Modifiers must match exactly once the keypad flag is dropped: Ctrl+Shift+Alt+A matches no
    // binding, while F6 flagged as a keypad key still does.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.keys.key() != key->key() || binding.keys.keyboardModifiers() != modifiers)
            continue;
        // A repeat of a binding that ignores auto-repeat runs nothing but is still consumed below,
        // so holding Ctrl+Shift+H does not leak key presses to the window's items.
        if (!key->isAutoRepeat() || binding.autoRepeat)
            binding.action();
        return true;
    }
    return false;
}

std::shared_ptr<KeyboardShortcuts> KeyboardShortcuts::create(QQuickWindow *window, KeyboardShortcutsBackend backend) {
    // A destroyed window reads as null here and so never matches; a null argument makes a new
    // object as well. When the window matches, a non-empty backend replaces all the callables at
    // once.
    if (s_keyboardShortcuts && window && s_keyboardShortcuts->window() == window) {
        if (!backend.isEmpty())
            s_keyboardShortcuts->setBackend(std::move(backend));
        return s_keyboardShortcuts;
    }
    // Released before the new object is made, so that when this was the last reference the old
    // filter is gone before the new one is installed.
    s_keyboardShortcuts.reset();
    s_keyboardShortcuts = std::make_shared<KeyboardShortcuts>(window, std::move(backend));
    return s_keyboardShortcuts;
}

std::shared_ptr<KeyboardShortcuts> KeyboardShortcuts::getInstance() {
    return s_keyboardShortcuts;
}

// The timers are stopped along with the keys; a timeout left over from the old backend would
// otherwise clear a key set through the new one too early.
void KeyboardShortcuts::setBackend(KeyboardShortcutsBackend backend) {
    m_backend = std::move(backend);
    m_acceptInFlightKey.clear();
    m_declineInFlightKey.clear();
    m_hangupInFlightKey.clear();
    m_acceptReleaseTimer.stop();
    m_declineReleaseTimer.stop();
    m_hangupReleaseTimer.stop();
}

void KeyboardShortcuts::setInFlightReleaseMs(int ms) {
    m_inFlightReleaseMs = ms > 0 ? ms : DefaultInFlightReleaseMs;
}

void KeyboardShortcuts::armRelease(QTimer &timer) {
    // Starting a running timer restarts it. With 5000 ms, accepting one call at 0 s and another at
    // 3 s releases the second key at 8 s, not at 5 s.
    timer.start(m_inFlightReleaseMs);
}

QList<KeyboardShortcutsCallSnapshot> KeyboardShortcuts::snapshots() const {
    return m_backend.callSnapshots ? m_backend.callSnapshots() : QList<KeyboardShortcutsCallSnapshot>{};
}

// Timers are left running here: a timeout on an already empty key changes nothing, and the next
// request restarts its timer. A hang-up key survives a change from Outgoing to Active or Held, but
// not the call's absence from the list.
void KeyboardShortcuts::syncInFlight(const QList<KeyboardShortcutsCallSnapshot> &snapshots) {
    bool acceptSeen = false, declineSeen = false, hangupSeen = false;
    for (const auto &snapshot : snapshots) {
        const QString key = snapshot.key();
        if (snapshot.state == Phase::Incoming) {
            acceptSeen = acceptSeen || (!m_acceptInFlightKey.isEmpty() && key == m_acceptInFlightKey);
            declineSeen = declineSeen || (!m_declineInFlightKey.isEmpty() && key == m_declineInFlightKey);
        } else if (snapshot.state == Phase::Outgoing || snapshot.state == Phase::Active ||
                   snapshot.state == Phase::Held) {
            hangupSeen = hangupSeen || (!m_hangupInFlightKey.isEmpty() && key == m_hangupInFlightKey);
        }
    }
    if (!acceptSeen)
        m_acceptInFlightKey.clear();
    if (!declineSeen)
        m_declineInFlightKey.clear();
    if (!hangupSeen)
        m_hangupInFlightKey.clear();
}

void KeyboardShortcuts::answerFirstRinging(QString &own, QString &other, QTimer &release,
                                           const std::function<void(const QString &)> &action) {
    const auto list = snapshots();
    syncInFlight(list);
    // Only the first ringing call in list order is considered. If calls A and B ring and A is in
    // flight, another press does nothing; once A is no longer Incoming, the next press picks B.
    const auto ringing = std::find_if(list.cbegin(), list.cend(), [](const KeyboardShortcutsCallSnapshot &s) {
        return s.state == Phase::Incoming && !s.callId.isEmpty();
    });
    if (ringing == list.cend())
        return;
    const QString key = ringing->key();
    // Checking the opposite key as well stops a decline from following an accept of the same call.
    // The key cannot be empty, since the call id was checked above, so it never equals an unset
    // one.
    if (key == own || key == other)
        return;
    // Recorded before the action runs, so a press handled while the action is still running finds
    // the call already in flight.
    own = key;
    armRelease(release);
    if (action)
        action(ringing->callId);
}

void KeyboardShortcuts::onAcceptCallShortcut() {
    answerFirstRinging(m_acceptInFlightKey, m_declineInFlightKey, m_acceptReleaseTimer, m_backend.acceptCall);
}

void KeyboardShortcuts::onDeclineCallShortcut() {
    answerFirstRinging(m_declineInFlightKey, m_acceptInFlightKey, m_declineReleaseTimer, m_backend.declineCall);
}

void KeyboardShortcuts::onHangupCallShortcut() {
    const auto list = snapshots();
    syncInFlight(list);
    terminateActiveOrOutgoing(list);
}

// Tries three choices in order: the current outgoing or active call, a held call that is the only
// one in the list, then a local conference. The target points into the caller's list, which must
// stay unchanged until the end.
void KeyboardShortcuts::terminateActiveOrOutgoing(const QList<KeyboardShortcutsCallSnapshot> &snapshots) {
    const KeyboardShortcutsCallSnapshot *target = nullptr;
    for (const auto &s : snapshots) {
        if (s.current && (s.state == Phase::Outgoing || s.state == Phase::Active) && !s.callId.isEmpty()) {
            target = &s;
            break;
        }
    }
    if (!target && snapshots.size() == 1 && snapshots.first().state == Phase::Held &&
        !snapshots.first().callId.isEmpty())
        target = &snapshots.first();
    if (!target) {
        // A conference member is picked only when no other call is live. An incoming call outside
        // the conference counts too, so the key then does nothing.
        const bool anyOutside = std::any_of(snapshots.cbegin(), snapshots.cend(), [](const auto &s) {
            return !s.localConference && s.state != Phase::Idle && s.state != Phase::Ended;
        });
        if (!anyOutside) {
            for (const auto &s : snapshots) {
                if (s.localConference && (s.state == Phase::Active || s.state == Phase::Held) &&
                    !s.callId.isEmpty()) {
                    target = &s;
                    break;
                }
            }
        }
    }
    if (!target)
        return;
    const QString key = target->key();
    if (key == m_hangupInFlightKey)
        return;
    m_hangupInFlightKey = key;
    armRelease(m_hangupReleaseTimer);
    // For a conference member the whole conference is ended through one member's id; if that
    // callable is empty, just this member is terminated.
    if (target->localConference && m_backend.terminateAllCalls)
        m_backend.terminateAllCalls(target->callId);
    else if (m_backend.terminateCall)
        m_backend.terminateCall(target->callId);
}

void KeyboardShortcuts::onDropVoicemailShortcut() {
    if (!m_backend.callSnapshots || !m_backend.dropVoicemail)
        return;
    const auto list = m_backend.callSnapshots();
    const KeyboardShortcutsCallSnapshot *current = nullptr;
    for (const auto &s : list) {
        if (!s.current)
            continue;
        if (current)
            return; // more than one current call: which one is meant is unclear
        current = &s;
    }
    // Passes the snapshot's key, which is the object key when there is one, whereas the other call
    // actions pass the call id.
    if (current && current->state == Phase::Active && !current->localConference && !current->key().isEmpty())
        m_backend.dropVoicemail(current->key());
}
