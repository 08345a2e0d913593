// The application-wide keyboard shortcuts over the main window: which call a key acts on, and a
// per-call guard against a key pressed twice; GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>


// One live call as the backend sees it when a key is pressed.
struct KeyboardShortcutsCallSnapshot {
    // The phases the shortcuts tell apart.
    enum Phase { Idle = 0, Incoming = 1, Outgoing = 2, Active = 3, Held = 4, Ended = 5 };

    QString callId;    // the SDK call id; the objectKey text when the call has none
    int state = Idle;  // a Phase
    bool current = false;
    QString objectKey; // the call object's reference: given once per call object, never reused
    bool localConference = false;

    // What every in-flight comparison uses: the object key, else the call id.
    QString key() const { return objectKey.isEmpty() ? callId : objectKey; }
};

// What the shortcuts act through, in this order; an empty callable makes its actions do nothing.
struct KeyboardShortcutsBackend {
    std::function<QList<KeyboardShortcutsCallSnapshot>()> callSnapshots;
    std::function<void(const QString &)> acceptCall;
    std::function<void(const QString &)> declineCall;
    std::function<void(const QString &)> terminateCall;
    std::function<void(const QString &)> terminateAllCalls;
    std::function<void(int)> cycleWindows;
    std::function<void(const QString &)> dropVoicemail;

    bool isEmpty() const {
        return !callSnapshots && !acceptCall && !declineCall && !terminateCall && !terminateAllCalls &&
               !cycleWindows && !dropVoicemail;
    }
};

// Ctrl+Shift+A accept, Ctrl+Shift+D decline, Ctrl+Shift+H hang up, Ctrl+Shift+V drop a voicemail
// message, F6 and Shift+F6 next and previous window, in any window of the application while the
// main window lives. The keys are read by an application event filter, not QShortcut: under
// QApplication a QShortcut's context is matched against widget windows only, so it never fires in
// a Qt Quick window. The Ctrl+Shift keys ignore auto-repeat; F6 repeats. A key sets the picked call's in-flight key
// before its callable runs; the same call is not asked again while its key is in flight. Accept
// and decline keys hold while the call rings, a hang-up key while the call is outgoing, active or
// held; each is released after inFlightReleaseMs as well, so a request the SDK lost can be
// retried.
class KeyboardShortcuts : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultInFlightReleaseMs = 5000;

    KeyboardShortcuts(QQuickWindow *window, KeyboardShortcutsBackend backend);
    ~KeyboardShortcuts() override;

    // The process-wide shortcuts object for the window. Made anew for another (or a gone)
    // window; for the same window an entirely empty backend keeps the current callables.
    static std::shared_ptr<KeyboardShortcuts> create(QQuickWindow *window, KeyboardShortcutsBackend backend = {});
    // The process-wide object; null before create.
    static std::shared_ptr<KeyboardShortcuts> getInstance();
    static std::shared_ptr<KeyboardShortcuts> instance() { return getInstance(); }

    QQuickWindow *window() const { return m_window.data(); }
    const KeyboardShortcutsBackend &backend() const { return m_backend; }
    // Moves the callables in and forgets every in-flight key.
    void setBackend(KeyboardShortcutsBackend backend);
    // Zero or negative: the default.
    void setInFlightReleaseMs(int ms);
    int inFlightReleaseMs() const { return m_inFlightReleaseMs; }

    // True while the keys are read: the main window was alive at construction and still is.
    bool isListening() const { return m_listening && m_window; }

public slots:
    void onAcceptCallShortcut();
    void onDeclineCallShortcut();
    void onHangupCallShortcut();
    void onDropVoicemailShortcut();

private:
    QList<KeyboardShortcutsCallSnapshot> snapshots() const;
    // Forgets the in-flight keys whose call is no longer in the phase they guard.
    void syncInFlight(const QList<KeyboardShortcutsCallSnapshot> &snapshots);
    void terminateActiveOrOutgoing(const QList<KeyboardShortcutsCallSnapshot> &snapshots);
    // Accept or decline the first ringing call; `own` is the key this action sets, `other` the
    // opposite action's.
    void answerFirstRinging(QString &own, QString &other, QTimer &release,
                            const std::function<void(const QString &)> &action);
    void armRelease(QTimer &timer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QKeyCombination keys;
        bool autoRepeat;
        std::function<void()> action;
    };

    QPointer<QQuickWindow> m_window;
    KeyboardShortcutsBackend m_backend;
    QString m_acceptInFlightKey;
    QString m_declineInFlightKey;
    QString m_hangupInFlightKey;
    int m_inFlightReleaseMs = DefaultInFlightReleaseMs;
    QTimer m_acceptReleaseTimer;
    QTimer m_declineReleaseTimer;
    QTimer m_hangupReleaseTimer;
    QList<Binding> m_bindings;
    bool m_listening = false;

    static std::shared_ptr<KeyboardShortcuts> s_keyboardShortcuts;
};
