/*
 * Enabling the trap installs this object as a filter on the whole application, so a Tab press
 * reaches eventFilter before the window does. The filter finds the neighbour through nextInside
 * and moves the focus itself. An attachee that is no QQuickItem leaves m_item null, and then every
 * event passes.
 */
#include "FocusTrapAttached.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

FocusTrapAttached::FocusTrapAttached(QObject *attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem *>(attachee)) {}

FocusTrapAttached::~FocusTrapAttached() {
    if (m_enabled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void FocusTrapAttached::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (enabled)
            app->installEventFilter(this);
        else
            app->removeEventFilter(this);
    }
    emit enabledChanged();
}

// Returns null when the walk comes back to its start or runs out of steps: no other item in the
// trap can take the focus.
QQuickItem *FocusTrapAttached::nextInside(QQuickItem *from, bool forward) const {
    QQuickItem *candidate = from;
    for (int step = 0; step < MaxChainSteps; ++step) {
        candidate = candidate->nextItemInFocusChain(forward);
        if (!candidate || candidate == from)
            return nullptr;
        // The chain spans the whole window, so items outside are stepped over rather than ending
        // the walk; this is what wraps the last item round to the first.
        if (candidate->isVisible() && candidate->isEnabled() && m_item->isAncestorOf(candidate))
            return candidate;
    }
    return nullptr;
}

bool FocusTrapAttached::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !m_item || !m_item->isVisible())
        return false;
    QQuickWindow *window = m_item->window();
    if (!window || watched != window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    bool forward;
    // Shift+Tab may arrive as Key_Tab with Shift or as Key_Backtab; both go backward.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier))
        forward = true;
    else if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        forward = false;
    else
        return false;
    QQuickItem *focused = window->activeFocusItem();
    if (!focused || !m_item->isAncestorOf(focused))
        return false;
    if (QQuickItem *next = nextInside(focused, forward))
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Consumed even without a neighbour, so a lone item keeps the focus.
    return true;
}
