/*
 * Watches one window at a time: setWindow moves the event filter from the old window to the new,
 * and eventFilter turns key presses into the pressed signal. The guarded pointer becomes null when
 * the window is destroyed.
 */
#include "WindowKeyWatcher.h"

#include <QKeyEvent>
#include <QWindow>

WindowKeyWatcher::WindowKeyWatcher(QObject *parent) : QObject(parent) {}

WindowKeyWatcher::~WindowKeyWatcher() {
    if (m_window)
        m_window->removeEventFilter(this);
}

QObject *WindowKeyWatcher::window() const {
    return m_window.data();
}

void WindowKeyWatcher::setWindow(QObject *window) {
    // An object that is no QWindow casts to null, which ends the watching.
    auto *shown = qobject_cast<QWindow *>(window);
    if (shown == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = shown;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

bool WindowKeyWatcher::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            emit pressed(key->key(), int(key->modifiers()));
    }
    return QObject::eventFilter(watched, event);
}
