/*
 * Picks the object an announcement speaks for, the context or else the main window, and hands the
 * message with its politeness to one shared announcer.
 */
#include "AccessibilityHelper.h"

#include "tool/Utils.h"
#include "tool/accessibility/Announcer.h"

#include <QCoreApplication>

DEFINE_ABSTRACT_OBJECT(AccessibilityHelper)

AccessibilityHelper::AccessibilityHelper(QObject *parent) : QObject(parent) {}

// Called before the application object exists, the first call would create the announcer without a
// parent.
Announcer *AccessibilityHelper::announcer() {
    // A child of the application: it goes with it.
    static Announcer *shared = new Announcer(QCoreApplication::instance());
    return shared;
}

void AccessibilityHelper::announceMessage(const QString &message, QObject *context, bool assertive) {
    QObject *target = context ? context : Utils::getMainWindow();
    if (!target)
        return;
    announcer()->announce(target, message, assertive ? Announcer::Assertive : Announcer::Polite);
}
