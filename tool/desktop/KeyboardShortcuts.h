// The application's keyboard shortcuts over the main window and the hooks they act through; GUI thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <functional>
#include <memory>

// One call as the shortcuts see it.
struct KeyboardShortcutsCallSnapshot {
    QString callId;    // the SDK call id; the objectKey text when the call has none
    int state = 0;     // 0 idle, 1 incoming, 2 outgoing, 3 in progress, 4 paused, 5 ended
    bool current = false;
    QString objectKey; // the call object's address, lower-case hexadecimal without prefix
    bool localConference = false;
};

// What the shortcuts act through, in this order.
struct KeyboardShortcutsBackend {
    std::function<QList<KeyboardShortcutsCallSnapshot>()> callSnapshots;
    std::function<void(const QString &)> acceptCall;
    std::function<void(const QString &)> declineCall;
    std::function<void(const QString &)> terminateCall;
    std::function<void(const QString &)> terminateAllCalls;
    std::function<void(int)> cycleWindows;
    std::function<void(const QString &)> dropVoicemail;
};

// PLACEHOLDER of the desktop integration's shortcuts object: it is the process-wide holder of
// the window and the hooks; the key sequences, their settings and the dispatch to the hooks come
// with that subsystem.
class KeyboardShortcuts {
public:
    // The process-wide shortcuts object for the window: made, or given the new backend when it
    // already serves that window.
    static std::shared_ptr<KeyboardShortcuts> create(QQuickWindow *window, KeyboardShortcutsBackend backend);
    // The process-wide object; null before create.
    static std::shared_ptr<KeyboardShortcuts> instance();

    QQuickWindow *window() const { return m_window.data(); }
    const KeyboardShortcutsBackend &backend() const { return m_backend; }

private:
    QPointer<QQuickWindow> m_window;
    KeyboardShortcutsBackend m_backend;
};
