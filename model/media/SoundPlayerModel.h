// A sound player on the SDK side: the SDK player behind a recording's or a file's playback; SDK thread.
// MINIMAL PLACEHOLDER of the media-and-devices issue: it holds the SDK player (may be null) and
// passes the video item's window id on. The media issue completes it.
#pragma once

#include "sdk/Player.h"

#include <QObject>
#include <memory>

class SoundPlayerModel : public QObject {
    Q_OBJECT

public:
    explicit SoundPlayerModel(std::shared_ptr<tavrel::Player> player, QObject *parent = nullptr);
    std::shared_ptr<tavrel::Player> getPlayer() const { return m_player; }

    // The player's video window (a QQuickFramebufferObject::Renderer when not null); null
    // without a player.
    void *createWindowId();
    // Hands the window id (a renderer or null) to the player; nothing without one.
    void setWindowId(void *windowId);

private:
    std::shared_ptr<tavrel::Player> m_player;
};
