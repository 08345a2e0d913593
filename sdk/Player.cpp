#include "sdk/Player.h"

#include "sdk/Core.h"
#include "sdk/PlayerListener.h"
#include "sdk/WavFile.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<Player> Player::createLocal(const std::shared_ptr<Core> &core, const std::string &cardId) {
    std::shared_ptr<Player> player(new Player());
    player->m_core = core;
    player->m_cardId = cardId;
    if (core)
        core->registerPlayer(player);
    return player;
}

std::shared_ptr<Player> Player::createForCall(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call) {
    auto player = createLocal(core, "");
    player->m_call = call;
    player->m_forCall = true;
    return player;
}

Player::~Player() = default;

int64_t Player::nowMs() const {
    auto core = m_core.lock();
    return core ? core->nowMs() : 0;
}

int Player::open(const std::string &path) {
    const auto info = WavFile::read(path);
    if (!info)
        return -1;
    m_path = path;
    m_durationMs = info->durationMs();
    m_positionMs = 0;
    m_startedAtMs = -1;
    m_state = State::Paused;
    return 0;
}

int Player::start() {
    if (m_state == State::Closed)
        return -1;
    if (m_state == State::Playing)
        return 0;
    m_startedAtMs = nowMs();
    m_state = State::Playing;
    return 0;
}

int Player::pause() {
    if (m_state == State::Closed)
        return -1;
    if (m_state == State::Playing) {
        m_positionMs = getCurrentPosition();
        m_startedAtMs = -1;
        m_state = State::Paused;
    }
    return 0;
}

int Player::seek(int timeMs) {
    if (m_state == State::Closed || timeMs < 0 || timeMs > m_durationMs)
        return -1;
    m_positionMs = timeMs;
    if (m_state == State::Playing)
        m_startedAtMs = nowMs();
    return 0;
}

void Player::close() {
    m_state = State::Closed;
    m_path.clear();
    m_durationMs = 0;
    m_positionMs = 0;
    m_startedAtMs = -1;
}

int Player::getCurrentPosition() const {
    if (m_state != State::Playing)
        return int(m_positionMs);
    return int(std::min(m_durationMs, m_positionMs + (nowMs() - m_startedAtMs)));
}

void Player::addListener(const std::shared_ptr<PlayerListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Player::removeListener(const std::shared_ptr<PlayerListener> &listener) {
    m_listeners.remove(listener);
}

void Player::tick(int64_t now) {
    if (m_state != State::Playing || m_positionMs + (now - m_startedAtMs) < m_durationMs)
        return;
    m_positionMs = m_durationMs;
    m_startedAtMs = -1;
    m_state = State::Paused;
    auto core = m_core.lock();
    if (!core)
        return;
    auto self = selfAs<Player>();
    core->post([self]() {
        for (const auto &listener : std::list(self->m_listeners))
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                listener->onEofReached(self);
    });
}

} // namespace tavrel
