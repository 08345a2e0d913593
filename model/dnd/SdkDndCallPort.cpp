/*
 * Answers the do-not-disturb questions about live calls and plays a ringtone of its own through an
 * SDK player. Calls are passed around as string keys and looked up again for each request, so a
 * call that has gone makes the request fail or do nothing. The core is held weakly and locked per
 * request. At most one player is current: starting stops the previous one, and the end of the file
 * comes back through RingtoneLoop as a queued restart that checks the player is still current.
 */
#include "SdkDndCallPort.h"

#include "FavoriteSnapshot.h"
#include "tool/number/RemotePartySdkAdapter.h"

#include "sdk/AudioDevice.h"
#include "sdk/CallLog.h"
#include "sdk/c/tavrel_c.h"
#include "sdk/c/tavrel_call_c.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace Dnd {

namespace {
using CallState = tavrel::Call::State;

bool ringsIncoming(CallState state) {
    return state == CallState::IncomingReceived || state == CallState::IncomingEarlyMedia;
}

// A call in one of these states does not stop a favourite's ringtone: it rings too, or ends.
bool leavesRingtoneFree(CallState state) {
    return ringsIncoming(state) || state == CallState::Error || state == CallState::End ||
           state == CallState::Released;
}
} // namespace

QString callKey(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return {};
    const auto log = call->getCallLog();
    const QString callId = log ? QString::fromStdString(log->getCallId()) : QString();
    if (!callId.isEmpty())
        return callId;
    // For example, a call object at address 0x1f40 gets the key "call:1f40". The key is unique
    // only while that object lives.
    return u"call:"_s + QString::number(reinterpret_cast<quintptr>(call.get()), 16);
}

bool appDndEnabled(const std::shared_ptr<tavrel::Config> &config) {
    return config && config->getInt("ui", "do_not_disturb", 0) != 0;
}

SdkDndCallPort::RingtoneLoop::RingtoneLoop(QObject *context,
                                           std::function<void(const std::shared_ptr<tavrel::Player> &)> onEof)
    : m_context(context), m_onEof(std::move(onEof)) {}

void SdkDndCallPort::RingtoneLoop::onEofReached(const std::shared_ptr<tavrel::Player> &player) {
    // Null once clearContext has run or the context object is deleted; the end of the file is then
    // ignored.
    if (!m_context)
        return;
    // Never inside the SDK's callback: the player is rewound on a later turn of the loop.
    QMetaObject::invokeMethod(
        m_context.data(), [onEof = m_onEof, player] { onEof(player); }, Qt::QueuedConnection);
}

SdkDndCallPort::SdkDndCallPort(const std::shared_ptr<tavrel::Core> &core) : m_core(core), m_loopContext(new QObject) {
    // The callback holds a bare this, so it must not run after destruction. It is therefore queued
    // on m_loopContext, which the destructor deletes.
    m_ringtoneLoop = std::make_shared<RingtoneLoop>(
        m_loopContext, [this](const std::shared_ptr<tavrel::Player> &player) { restartRingtone(player); });
}

SdkDndCallPort::~SdkDndCallPort() {
    // Clearing the context first stops new restarts from being queued while the player is closed;
    // deleting it last drops those already waiting.
    m_ringtoneLoop->clearContext();
    stopRingtone();
    m_player.reset();
    m_ringtoneLoop.reset();
    delete m_loopContext; // discards every restart still queued for it
}

std::shared_ptr<tavrel::Call> SdkDndCallPort::find(const QString &key) const {
    const auto core = m_core.lock();
    if (key.isEmpty() || !core)
        return nullptr;
    for (const auto &call : core->getCalls()) {
        // Keys are computed afresh on each search, so a call that has since got its Call-ID is no
        // longer found under its address key.
        if (callKey(call) == key)
            return call;
    }
    return nullptr;
}

bool SdkDndCallPort::dndEnabled() const {
    const auto core = m_core.lock();
    return core && appDndEnabled(core->getConfig());
}

QString SdkDndCallPort::countryIso() const {
    const auto core = m_core.lock();
    return core ? RemotePartySdkAdapter::configuredCountryCode(tavrel::toC(core.get())) : QString();
}

QStringList SdkDndCallPort::callerNumbers(const QString &key) const {
    const auto call = find(key);
    if (!call)
        return {};
    const auto presentation = RemotePartySdkAdapter::presentCall(tavrel::toC(call.get()), QString(), countryIso());
    QStringList numbers{presentation.address, presentation.assertedIdentity};
    // Either number may be empty, so the list has zero to two entries; equal ones are both kept.
    numbers.removeAll(QString());
    return numbers;
}

QStringList SdkDndCallPort::favoriteNumbers() const {
    return favoriteNumbersOf(m_core.lock(), nullptr);
}

bool SdkDndCallPort::startRingtone(const QString &key) {
    // Comes before every check, so a start that returns false also leaves the earlier ringtone
    // stopped.
    stopRingtone();
    const auto core = m_core.lock();
    if (!core || !find(key))
        return false;
    for (const auto &other : core->getCalls()) {
        // One other call that is neither ringing nor over is enough to keep the ringtone silent. A
        // second call in IncomingReceived does not count, while one already in conversation does.
        if (other && callKey(other) != key && !leavesRingtoneFree(other->getState())) {
            qInfo().noquote() << u"[DND] favorite calling during another call: notification only, no ringtone"_s;
            return false;
        }
    }
    const std::string ring = core->getRing();
    if (ring.empty()) {
        qWarning().noquote() << u"[DND] no ringtone file configured: the favorite is shown but does not ring"_s;
        return false;
    }
    // The first device marked for ringing wins, then the default output. With neither, the name
    // stays empty and createLocalPlayer decides.
    std::string device;
    for (const auto &candidate : core->getExtendedAudioDevices()) {
        if (candidate && candidate->getUseForRinging()) {
            device = candidate->getId();
            break;
        }
    }
    if (device.empty()) {
        if (const auto output = core->getDefaultOutputAudioDevice())
            device = output->getId();
    }
    auto player = core->createLocalPlayer(device, std::string(), nullptr);
    if (!player) {
        qWarning().noquote() << u"[DND] no ringer device: the favorite is shown but does not ring"_s;
        return false;
    }
    // The listener is added before playback starts, so the end of even a very short file is heard.
    player->addListener(m_ringtoneLoop);
    if (player->open(ring) != 0 || player->start() != 0) {
        qWarning().noquote() << u"[DND] could not play the ringtone: the favorite is shown but does not ring"_s;
        // The player never became m_player, so stopRingtone would not reach it and it is cleaned
        // up here.
        player->removeListener(m_ringtoneLoop);
        player->close();
        return false;
    }
    m_player = std::move(player);
    return true;
}

void SdkDndCallPort::stopRingtone() {
    if (!m_player)
        return;
    // Out of m_player first: a restart still queued finds no current player.
    const auto player = std::move(m_player);
    m_player.reset();
    player->removeListener(m_ringtoneLoop);
    player->close();
}

bool SdkDndCallPort::isStillRinging(const QString &key) const {
    const auto call = find(key);
    // The direction and the state are read at the time of asking, so a call answered or ended
    // meanwhile gives false.
    return call && call->getDir() == tavrel::Call::Dir::Incoming && ringsIncoming(call->getState());
}

void SdkDndCallPort::markDnd(const QString &key) {
    const auto call = find(key);
    if (const auto log = call ? call->getCallLog() : nullptr)
        log->setRefKey(kDndRefKey);
}

bool SdkDndCallPort::declineBusy(const QString &key) {
    const auto call = find(key);
    // The call may have been answered since the decision to decline it; only one that still rings
    // is turned away.
    if (!call || !ringsIncoming(call->getState()))
        return false;
    return call->decline(tavrel::Reason::Busy) == 0;
}

void SdkDndCallPort::restartRingtone(const std::shared_ptr<tavrel::Player> &player) {
    // A restart queued for player A can arrive after player B has taken over; comparing the
    // pointers drops it, so A does not sound again.
    if (!player || player != m_player)
        return;
    player->seek(0);
    player->start();
}

bool SdkDndCallPort::ringtonePlaying() const {
    return m_player && m_player->getState() == tavrel::Player::State::Playing;
}

} // namespace Dnd
