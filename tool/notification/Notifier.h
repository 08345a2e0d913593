// The desktop notifier: announces incoming calls and received messages; called in the SDK thread.
// MINIMAL PLACEHOLDER: each operation only logs one info line. The desktop-integration issue
// replaces the bodies (popups posted to the GUI thread, system notifications, chat sound, the
// per-account rules); the operations and their threads stay as they are.
#pragma once

#include "sdk/Call.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <list>
#include <memory>

class Notifier : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit Notifier(QObject *parent = nullptr);

    // SDK thread. An incoming call to announce (or to hand to the called account's own rules).
    virtual void notifyReceivedCall(const std::shared_ptr<tavrel::Call> &call);
    // SDK thread. Messages of one chat room; the list may be empty.
    virtual void notifyReceivedMessages(const std::shared_ptr<tavrel::ChatRoom> &room,
                                        const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages);
};
