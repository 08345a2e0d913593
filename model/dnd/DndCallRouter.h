// Puts do-not-disturb on the road of every incoming call: decides, defers the 486 declines, plays the favourites' ringtone and shows or withholds the notification; SDK thread.
#pragma once

#include "DndIncomingCallHandler.h"
#include "IncomingCallNotifier.h"
#include "SdkDndCallPort.h"

#include "sdk/Call.h"
#include "sdk/Core.h"

#include <QObject>
#include <functional>
#include <memory>

namespace Dnd {

class DndCallRouter {
public:
    // Answers true when it answered the call itself.
    using AutoAnswer = std::function<bool(const std::shared_ptr<tavrel::Call> &)>;

    // The notifier is kept by reference: its owner keeps it alive longer than the router.
    // Made in the SDK thread, whose event loop runs the deferred declines.
    DndCallRouter(const std::shared_ptr<tavrel::Core> &core, IncomingCallNotifier &notifier, AutoAnswer autoAnswer);
    // Declines still queued never run; the port stops the own ringtone.
    ~DndCallRouter();
    DndCallRouter(const DndCallRouter &) = delete;
    DndCallRouter &operator=(const DndCallRouter &) = delete;

    SdkDndCallPort &port() { return m_port; }
    // Every call state change the SDK core reports.
    void onCallStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state);
    void onIncomingReceived(const std::shared_ptr<tavrel::Call> &call);

private:
    SdkDndCallPort m_port;
    DndIncomingCallHandler m_handler;
    IncomingCallNotifier &m_notifier;
    AutoAnswer m_autoAnswer;
    // The target of the deferred declines: they run on a later turn of this thread's loop,
    // after the SDK callback that brought the call has returned.
    QObject *m_declineContext = nullptr;
};

} // namespace Dnd
