#include "SoundPlayerModel.h"

SoundPlayerModel::SoundPlayerModel(std::shared_ptr<tavrel::Player> player, QObject *parent)
    : QObject(parent), m_player(std::move(player)) {}

void *SoundPlayerModel::createWindowId() {
    return m_player ? m_player->createWindowId() : nullptr;
}

void SoundPlayerModel::setWindowId(void *windowId) {
    if (m_player)
        m_player->setWindowId(windowId);
}
