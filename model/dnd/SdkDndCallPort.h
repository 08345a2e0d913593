// Do-not-disturb over the SDK core: the switch, call keys, caller and favourite numbers, 486 declines and the looping own ringtone; SDK thread.
#pragma once

#include "DndCallPort.h"

#include "sdk/Call.h"
#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/Player.h"
#include "sdk/PlayerListener.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace Dnd {

// The reference key written into the call log of a call declined by do-not-disturb.
inline constexpr char kDndRefKey[] = "rururarezov-dnd";

// The SIP Call-ID of the call's log; "call:" and the call object's address in hexadecimal
// while it has none; empty for null. A call keyed before its Call-ID exists gets a new key.
QString callKey(const std::shared_ptr<tavrel::Call> &call);
// [ui] do_not_disturb, as the settings write it; false without configuration.
bool appDndEnabled(const std::shared_ptr<tavrel::Config> &config);

class SdkDndCallPort : public DndCallPort {
public:
    // Restarts the ringtone each time its file ends, on a later turn of the SDK thread's loop.
    class RingtoneLoop : public tavrel::PlayerListener {
    public:
        RingtoneLoop(QObject *context, std::function<void(const std::shared_ptr<tavrel::Player> &)> onEof);
        void onEofReached(const std::shared_ptr<tavrel::Player> &player) override;
        void clearContext() { m_context.clear(); }

    private:
        QPointer<QObject> m_context;
        std::function<void(const std::shared_ptr<tavrel::Player> &)> m_onEof;
    };

    explicit SdkDndCallPort(const std::shared_ptr<tavrel::Core> &core);
    ~SdkDndCallPort() override;
    SdkDndCallPort(const SdkDndCallPort &) = delete;
    SdkDndCallPort &operator=(const SdkDndCallPort &) = delete;

    // The live call of the key; null for an empty key or once the core is gone.
    std::shared_ptr<tavrel::Call> find(const QString &key) const;

    bool dndEnabled() const override;
    QString countryIso() const override;
    QStringList callerNumbers(const QString &key) const override;
    QStringList favoriteNumbers() const override;
    bool startRingtone(const QString &key) override;
    void stopRingtone() override;
    bool isStillRinging(const QString &key) const override;
    void markDnd(const QString &key) override;
    bool declineBusy(const QString &key) override;

    // Rewinds and restarts the player, only while it is still the current one.
    void restartRingtone(const std::shared_ptr<tavrel::Player> &player);
    bool ringtonePlaying() const;

private:
    std::weak_ptr<tavrel::Core> m_core;
    // Lives in the SDK thread; the queued restarts die with it.
    QObject *m_loopContext = nullptr;
    std::shared_ptr<RingtoneLoop> m_ringtoneLoop;
    std::shared_ptr<tavrel::Player> m_player;
};

} // namespace Dnd
