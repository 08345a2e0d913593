/*
 * Turns a message into a signal for observers and then, where a client can hear it, into an
 * accessibility event for the target.
 */
#include "Announcer.h"

#include <QAccessible>

Announcer::Announcer(QObject *parent) : QObject(parent) {
}

void Announcer::announce(QObject *target, const QString &message, Announcer::Politeness politeness) {
    if (message.isEmpty())
        return;
    // Emitted ahead of the checks below, so observers hear it even with no accessibility client.
    emit announced(target, message, politeness);
    if (!target || !QAccessible::isActive())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(target);
    if (!iface)
        return;
    QAccessibleEvent event(target, politeness == Assertive ? QAccessible::Alert : QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
