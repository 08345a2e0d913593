#include "EnterKeyActivator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

EnterKeyActivator::EnterKeyActivator(QObject *parent) : QObject(parent) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

EnterKeyActivator::~EnterKeyActivator() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void EnterKeyActivator::click(QQuickItem *button) {
    if (button->metaObject()->indexOfMethod("click()") >= 0) {
        QMetaObject::invokeMethod(button, "click");
        return;
    }
    // Qt 6.4 buttons offer no click(): a Space press and release clicks (and toggles) the same way.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_qs);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_qs);
    QPointer<QQuickItem> guard(button);
    m_delivering = true;
    QCoreApplication::sendEvent(guard, &press);
    if (guard)
        QCoreApplication::sendEvent(guard, &release);
    m_delivering = false;
}

bool EnterKeyActivator::eventFilter(QObject *watched, QEvent *event) {
    if (m_delivering || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QObject::eventFilter(watched, event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    auto *item = qobject_cast<QQuickItem *>(watched);
    if (!item || !item->window() || item->window()->activeFocusItem() != item ||
        !item->inherits("QQuickAbstractButton"))
        return QObject::eventFilter(watched, event);

    QPointer<QQuickItem> button(item);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    copy.setAccepted(false);
    m_delivering = true;
    QCoreApplication::sendEvent(button, &copy);
    m_delivering = false;
    if (!copy.isAccepted() && !key->isAutoRepeat() && button && button->isEnabled() && button->isVisible())
        click(button);
    key->accept();
    return true;
}
