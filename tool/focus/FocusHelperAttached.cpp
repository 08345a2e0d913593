#include "FocusHelperAttached.h"

#include <QFocusEvent>
#include <QQuickItem>

FocusHelperAttached::FocusHelperAttached(QObject *attachee) : QObject(attachee) {
    // Anything but a Qt Quick item has no focus events to watch: both flags stay false.
    if (qobject_cast<QQuickItem *>(attachee))
        attachee->installEventFilter(this);
}

bool FocusHelperAttached::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        m_otherFocus = reason == Qt::OtherFocusReason;
        emit keyboardFocusChanged();
        emit otherFocusChanged();
    } else if (event->type() == QEvent::FocusOut) {
        m_keyboardFocus = false;
        m_otherFocus = false;
        emit keyboardFocusChanged();
        emit otherFocusChanged();
    }
    return QObject::eventFilter(watched, event);
}
