// A sound player as the UI sees it: the mirrored state of one SDK file player and its requests; GUI thread.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <atomic>
#include <memory>

class CoreModel;
class SettingsModel;
class SoundPlayerModel;

// Owned by a QSharedPointer whose deleter is deleteLater (see create()). The model and its SDK
// player are built in the SDK thread and rebuilt after every forced stop and every change of
// this player's device. Requests are lost until the first build has run; each request carries
// the source and state of the moment it was made.
class SoundPlayerCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(QString source READ getSource WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString baseName READ getBaseName NOTIFY sourceChanged)
    Q_PROPERTY(TavrelEnums::PlaybackState playbackState READ getPlaybackState WRITE setPlaybackState NOTIFY
                   playbackStateChanged)
    Q_PROPERTY(int duration READ getDuration NOTIFY durationChanged)
    Q_PROPERTY(bool hasVideo READ getHasVideo NOTIFY hasVideoChanged)
    Q_PROPERTY(int position READ getPosition WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(bool isRinger READ getIsRinger WRITE setIsRinger)
    Q_PROPERTY(QDateTime creationDateTime READ getCreationDateTime NOTIFY sourceChanged)

public:
    static QSharedPointer<SoundPlayerCore> create();
    ~SoundPlayerCore() override;

    void setSelf(const QSharedPointer<SoundPlayerCore> &me);
    // SDK thread: a new SDK player on the device chosen now, a new model and link.
    void buildInternalPlayer(const QSharedPointer<SoundPlayerCore> &me);
    // Any thread (the video item reads it); null before the first build.
    std::shared_ptr<SoundPlayerModel> getModel() const;

    QString getSource() const { return m_source; }
    void setSource(const QString &source);
    QString getBaseName() const;
    QDateTime getCreationDateTime() const;
    TavrelEnums::PlaybackState getPlaybackState() const { return m_playbackState; }
    void setPlaybackState(TavrelEnums::PlaybackState state);
    int getDuration() const { return m_duration; }
    bool getHasVideo() const { return m_hasVideo; }
    int getPosition() const { return m_position; }
    void setPosition(int position);
    bool getIsRinger() const { return m_isRinger; }
    void setIsRinger(bool isRinger) { m_isRinger = isRinger; }
    QString getError() const { return m_error; }
    void setError(const QString &error);
    void handleEof();

signals:
    // Always false: the outcome comes back as notifications.
    bool lOpen();
    bool lPlay();
    bool lRestart();
    void lPause();
    void lStop(bool force = false);
    void lSeek(int offsetMs);
    void lRefreshPosition();

    void sourceChanged(QString source);
    void playbackStateChanged(TavrelEnums::PlaybackState state);
    void durationChanged();
    void hasVideoChanged();
    void positionChanged();
    void errorChanged(QString error);
    void eofReached();
    void modelRebuilt();
    void paused();
    void playing();
    void stopped();

private:
    using ModelLink = SafeConnection<SoundPlayerCore, SoundPlayerModel>;

    SoundPlayerCore() = default;
    // The current model and its link, taken together under the lock; either may be null.
    std::pair<std::shared_ptr<SoundPlayerModel>, QSharedPointer<ModelLink>> current() const;
    // GUI thread: posts the job to the current model; dropped before the first build.
    void toModel(std::function<void(SoundPlayerModel &)> job);
    // SDK thread: the id of the device this player should play on now.
    QString chosenDeviceId() const;
    void setDuration(int duration);
    void setHasVideo(bool hasVideo);
    // SDK thread: a device announcement; rebuilds only when this player's device changed.
    void onDeviceAnnounced(const QSharedPointer<SoundPlayerCore> &me);

    QString m_source;
    TavrelEnums::PlaybackState m_playbackState = TavrelEnums::PlaybackState::StoppedState;
    std::atomic<bool> m_isRinger = false;
    bool m_hasVideo = false;
    int m_position = 0;
    // GUI thread: counts stops, seeks and ends of file, so that a position answer asked for
    // before one of them is recognised when it arrives after it.
    quint64 m_positionEpoch = 0;
    int m_duration = 0;
    QString m_error;

    mutable QMutex m_modelLock; // guards m_model and m_modelLink, replaced in the SDK thread
    std::shared_ptr<SoundPlayerModel> m_model;
    QSharedPointer<ModelLink> m_modelLink;
    QSharedPointer<SafeConnection<SoundPlayerCore, CoreModel>> m_coreModelLink;
    QSharedPointer<SafeConnection<SoundPlayerCore, SettingsModel>> m_settingsLink;
};
