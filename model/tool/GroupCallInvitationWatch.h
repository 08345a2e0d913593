// Watches one call a group call made to invite a party, and tells once when that call ended
// without the party having answered (refused, not found, unreachable); SDK thread.
#pragma once

#include "sdk/CallListener.h"

#include <QString>
#include <functional>
#include <memory>

class GroupCallInvitationWatch : public tavrel::CallListener {
public:
    // Told with the reason in the words the call window and the history use.
    using Failed = std::function<void(const QString &reason)>;

    // Listens to the call until it ends; the call holds the watch, which holds no call.
    static void watch(const std::shared_ptr<tavrel::Call> &call, Failed failed);

    void onStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state, const std::string &message) override;

private:
    explicit GroupCallInvitationWatch(Failed failed) : m_failed(std::move(failed)) {}

    Failed m_failed;
    bool m_done = false;
};
