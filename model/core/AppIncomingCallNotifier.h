// Announces an incoming call through the application's desktop notifier; SDK thread.
#pragma once

#include "model/dnd/IncomingCallNotifier.h"

class AppIncomingCallNotifier : public Dnd::IncomingCallNotifier {
public:
    void showIncomingCall(const std::shared_ptr<tavrel::Call> &call) override;
};
