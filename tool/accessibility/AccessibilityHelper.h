// Screen-reader announcements for native code and QML (the QML singleton AccessibilityHelperCpp);
// GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QString>

class Announcer;

class AccessibilityHelper : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit AccessibilityHelper(QObject *parent = nullptr);

    // Announces the message for the context object, or for the main window without one; with
    // neither, nothing. Assertive interrupts the reader, otherwise it waits its turn.
    Q_INVOKABLE static void announceMessage(const QString &message, QObject *context = nullptr,
                                            bool assertive = false);
    // The process-wide announcer every announcement of this helper goes through.
    static Announcer *announcer();
};
