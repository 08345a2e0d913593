#include "FocusNavigator.h"

#include <QCoreApplication>
#include <QFocusEvent>

FocusNavigator::FocusNavigator(QObject *parent) : QObject(parent) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

FocusNavigator::~FocusNavigator() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FocusNavigator::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        m_lastWasKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    }
    return QObject::eventFilter(watched, event);
}
