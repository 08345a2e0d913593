// The drop session's call side on one SDK call: eligibility, microphone, the call's file player and
// hang-up; SDK callbacks are re-posted queued to the owner. Also makes the drop-message recorder; SDK thread.
#pragma once

#include "CallPlayerPort.h"
#include "SdkVoicemailRecorder.h"

#include "sdk/Call.h"
#include "sdk/CallListener.h"
#include "sdk/Player.h"
#include "sdk/PlayerListener.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace tavrel {
class Core;
}

namespace Voicemail {

class SdkVoicemailCallPort : public CallPlayerPort {
public:
    class Events : public tavrel::PlayerListener, public tavrel::CallListener {
    public:
        Events(QObject *context, std::function<void()> onEof, std::function<void()> onEnded);
        void onEofReached(const std::shared_ptr<tavrel::Player> &player) override;
        void onStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state,
                            const std::string &message) override;
        void detach() { m_context.clear(); }

    private:
        void post(const std::function<void()> &what) const;
        QPointer<QObject> m_context; // null once the owner is gone or the port detached
        std::function<void()> m_onEof;
        std::function<void()> m_onEnded;
    };

    // allowed: the owner's permission check, asked on every eligible().
    SdkVoicemailCallPort(std::shared_ptr<tavrel::Call> call, QObject *context, std::function<bool()> allowed,
                         std::function<void()> onEof, std::function<void()> onEnded);
    ~SdkVoicemailCallPort() override;
    SdkVoicemailCallPort(const SdkVoicemailCallPort &) = delete;
    SdkVoicemailCallPort &operator=(const SdkVoicemailCallPort &) = delete;

    bool eligible() const override;
    bool isolateMicrophone() override;
    void restoreMicrophone() override;
    bool open(const QString &path) override;
    bool start() override;
    void close() override;
    void terminate() override;

    // A recorder of the capture device into a new file at path, opened but not started; null while
    // any call exists, for an existing file or a link, or when the engine refuses.
    static std::shared_ptr<SdkVoicemailRecorder> createRecorder(const std::shared_ptr<tavrel::Core> &core,
                                                                const QString &path);

private:
    std::shared_ptr<tavrel::Call> m_call;
    std::shared_ptr<tavrel::Player> m_player;
    std::shared_ptr<Events> m_events;
    std::function<bool()> m_allowed;
    bool m_savedMuted = false;
    bool m_isolated = false;
};

} // namespace Voicemail
