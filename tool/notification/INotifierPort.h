// What the desktop notifier needs of the layers above it: the SDK-thread preparation of an
// incoming call and the GUI-side settings; the application supplies it. Threads as named.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel {
class Call;
}

class INotifierPort {
public:
    virtual ~INotifierPort() = default;

    // What a popup or a desktop notification shows of a ringing call.
    struct IncomingCall {
        QString displayName;
        QString remoteNumber;
        // displayName holds a conference subject, never masked.
        bool isConferenceSubject = false;
        // GUI thread: a new handle on the call (a CallGui), owned by the caller.
        std::function<QObject *()> makeCallHandle;
    };

    // SDK thread. The call's announcement, or none when the called account's notifications are
    // off (the account's own rule, such as a transfer to voicemail, has then been applied).
    virtual std::optional<IncomingCall> prepareIncomingCall(const std::shared_ptr<tavrel::Call> &call) = 0;
    // Any thread. Runs the step later on the GUI thread.
    virtual void postToGui(std::function<void()> step) = 0;
    // GUI thread. The privacy mode (true without settings: names are then masked).
    virtual bool privacyMode() const = 0;
    // GUI thread. Do-not-disturb (false without settings).
    virtual bool dndEnabled() const = 0;
};
