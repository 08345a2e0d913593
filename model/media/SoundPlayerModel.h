// One SDK file player and its listener: opens, plays, pauses, seeks and closes a media file; SDK thread.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/Player.h"
#include "sdk/PlayerListener.h"

#include <QObject>
#include <QString>
#include <memory>

// Owned by a shared pointer whose deleter is deleteLater (made in the SDK thread, destroyed
// there). The SDK player may be null (no playback device): every request then ends in
// errorChanged, so the user learns why nothing plays.
class SoundPlayerModel : public ::Listener<tavrel::Player, tavrel::PlayerListener>,
                         public tavrel::PlayerListener,
                         public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // deviceId: the id of the sound card the player was built for, kept to tell a real device
    // change from a re-announcement of the same one.
    explicit SoundPlayerModel(const std::shared_ptr<tavrel::Player> &player, const QString &deviceId = QString(),
                              QObject *parent = nullptr);
    ~SoundPlayerModel() override;

    std::shared_ptr<tavrel::Player> getPlayer() const { return m_monitor; }
    QString getDeviceId() const { return m_deviceId; }

    // True when the path is open (already, or now). A file that cannot be opened only logs.
    bool open(const QString &path);
    bool play(const QString &path, bool restart);
    void pause();
    void seek(const QString &path, int offsetMs);
    void stop(bool force);
    int getPosition() const;
    int getDuration() const;
    bool hasVideo() const;

    // The player's video window (a renderer when not null); null without a player.
    void *createWindowId();
    // The open file's video as a frame source, drawn like a call's (null without video).
    std::shared_ptr<tavrel::VideoPattern> getVideoSource() const;
    // Hands the window id (a renderer or null) to the player; nothing without one.
    void setWindowId(void *windowId);

    void onEofReached(const std::shared_ptr<tavrel::Player> &player) override;

    // Translated error texts of this class's context, %1 filled with the path.
    static QString openErrorText(const QString &path);
    static QString playErrorText(const QString &path);
    static QString pauseErrorText();
    static QString noPlayerErrorText();

signals:
    void open();
    void playing();
    void paused();
    void stopped(bool force);
    void playbackStateChanged(TavrelEnums::PlaybackState state);
    void positionChanged(int position);
    void durationChanged(int duration);
    void videoAvailabilityChanged(bool hasVideo);
    void errorChanged(QString error);
    void eofReached(const std::shared_ptr<tavrel::Player> &player);

private:
    // Emits the no-player error when there is no SDK player; true then.
    bool missingPlayer();

    QString m_openPath;
    QString m_deviceId;
};
