#include "FocusNavigator.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>

FocusNavigator::FocusNavigator(QObject *parent) : QObject(parent) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusObjectChanged, this, &FocusNavigator::onFocusObjectChanged);
        onFocusObjectChanged(app->focusObject());
    }
}

void FocusNavigator::onFocusObjectChanged(QObject *focusObject) {
    QQuickItem *item = qobject_cast<QQuickItem *>(focusObject);
    if (!item) {
        // A window or nothing: forgotten without a signal.
        m_lastFocusItem = nullptr;
        return;
    }
    m_lastFocusItem = item;
    emit focusChanged(item, m_lastWasKeyboard);
    emit lastFocusItemChanged();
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
