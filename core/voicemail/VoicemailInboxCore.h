// The voicemail inbox of the signed-in line behind the Voicemail tab: polling, the merge with
// the encrypted per-line cache, heard marks and deletions applied at once and delivered later,
// announcements, caller names, and playback of the selected message while it downloads; GUI
// thread.
#pragma once

#include "AudioStream.h"
#include "Cache.h"
#include "IContactNames.h"
#include "IVoicemailAlert.h"
#include "IVoicemailApi.h"
#include "IVoicemailPlayer.h"
#include "VoicemailListModel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace VoicemailInbox {

class VoicemailInboxCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(bool transcriptionEnabled READ transcriptionEnabled NOTIFY transcriptionEnabledChanged)
    Q_PROPERTY(bool refreshFailed READ refreshFailed NOTIFY refreshFailedChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedChanged)
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qlonglong position READ position NOTIFY positionChanged)
    Q_PROPERTY(qlonglong duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
    Q_PROPERTY(bool audioLoading READ audioLoading NOTIFY audioLoadingChanged)
    Q_PROPERTY(QString audioError READ audioError NOTIFY audioErrorChanged)
    Q_PROPERTY(bool privacyMode READ privacyMode WRITE setPrivacyMode NOTIFY privacyModeChanged)

public:
    using PlayerFactory = std::function<std::unique_ptr<IVoicemailPlayer>()>;

    struct Timings {
        int pollMs = 60000;
        int focusMs = 10000; // least time between two focus refreshes
        QList<int> followUpsMs{20000, 60000}; // refreshes after a missed call
        qint64 heardAfterMs = 3000; // listening time that marks the playing message heard
    };
    struct Clip {
        QString id;
        std::shared_ptr<AudioStream> stream;
    };
    static constexpr int MaxClips = 5;

    VoicemailInboxCore(std::unique_ptr<IVoicemailApi> api, std::unique_ptr<Cache> cache,
                       std::unique_ptr<IVoicemailAlert> alert, std::unique_ptr<IContactNames> names,
                       PlayerFactory playerFactory, QObject *parent = nullptr);
    ~VoicemailInboxCore() override;

    void setTimings(const Timings &timings);
    QObject *model() const { return m_model; }
    VoicemailListModel *listModel() const { return m_model; }
    QString state() const { return m_state; }
    int unreadCount() const;
    bool transcriptionEnabled() const { return m_hasPage ? m_inboxState.page.transcription : true; }
    bool refreshFailed() const { return m_refreshFailed; }
    bool refreshing() const { return m_refreshing; }
    QString selectedId() const { return m_selectedId; }
    QVariantMap selected() const;
    bool playing() const { return m_playing; }
    qlonglong position() const { return m_position; }
    qlonglong duration() const { return m_duration; }
    double rate() const { return m_rate; }
    bool audioLoading() const { return m_audioLoading; }
    QString audioError() const { return m_audioError; }
    bool privacyMode() const { return m_privacyMode; }
    void setPrivacyMode(bool on);
    void setCountryCode(const QString &code);
    bool live(quint64 generation) const { return generation == m_generation; }
    // What is kept for the line now (the persisted state).
    const CacheState &inboxState() const { return m_inboxState; }
    // The player, made by the factory on first use; null when the factory gives none.
    IVoicemailPlayer *player();
    // The clips in memory, most recently fetched first.
    QStringList clipIds() const;
    // The stream of a clip in memory; null when none.
    std::shared_ptr<AudioStream> clipStream(const QString &id) const;
    // What the host handed over; null when it gave none.
    IVoicemailApi *api() const { return m_api.get(); }
    Cache *cache() const { return m_cache.get(); }
    IVoicemailAlert *alert() const { return m_alert.get(); }
    IContactNames *contactNames() const { return m_names.get(); }
    const PlayerFactory &playerFactory() const { return m_playerFactory; }
    QString sessionKey() const { return m_sessionKey; }
    // The poll timer runs (from a session on, until a reply without session token).
    bool polling() const { return m_pollTimer.isActive(); }
    // How often the host asked for a refresh and told of focus (with or without a session).
    int refreshCount() const { return m_refreshCount; }
    int focusCount() const { return m_focusCount; }

    // The line key of the session; empty unbinds the line (no polling, no list).
    Q_INVOKABLE void setSession(const QString &lineKey);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void onFocus();
    // A contact was saved, changed or removed: the callers' names are asked again, so that a
    // caller saved after the list came shows by name.
    void contactsChanged();
    Q_INVOKABLE void onMissedCall();
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seek(qlonglong ms);
    Q_INVOKABLE void setRate(double rate);
    Q_INVOKABLE void markHeard(const QString &id);
    Q_INVOKABLE void remove(const QString &id);

signals:
    void stateChanged();
    void unreadCountChanged();
    void transcriptionEnabledChanged();
    void refreshFailedChanged();
    void refreshingChanged();
    void selectedChanged();
    void playingChanged();
    void positionChanged();
    void durationChanged();
    void rateChanged();
    void audioLoadingChanged();
    void audioErrorChanged();
    void privacyModeChanged();
    // Emitted by the application when the desktop alert is clicked.
    void openRequested();

private:
    void listAnswered(const ApiReply &reply);
    void onCacheLoaded(quint64 generation, const CacheState &stored, bool ok);
    void applyServerPage(const Page &page);
    void rebuild();
    void announce(const QList<Entry> &fresh);
    void lookupNames();
    void flushPending();
    void sendHeard(const QString &id);
    void sendDelete(const QString &id);
    void heardAnswered(const QString &id, int status);
    void deleteAnswered(const QString &id, int status);
    void persist();
    bool effectiveHeard(const Entry &entry) const;
    void setStateValue(const QString &state);
    void setRefreshFailed(bool failed);
    void setRefreshing(bool refreshing);
    // Playback.
    void stopPlayer();
    void dropClip(const QString &id);
    // Puts the clip first, as the most recently fetched, and lets the oldest past the limit go.
    void keepClip(const Clip &clip);
    std::optional<Clip> clip(const QString &id) const;
    void fetchAudio(const QString &id);
    void startClip(const Clip &clip);
    void onPlayerPosition(qint64 ms);
    void setPlaying(bool playing);
    void setPosition(qint64 ms);
    void setAudioLoading(bool loading);
    void setAudioError(const QString &error);

    std::unique_ptr<IVoicemailApi> m_api;
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<IVoicemailAlert> m_alert;
    std::unique_ptr<IContactNames> m_names;
    PlayerFactory m_playerFactory;
    std::unique_ptr<IVoicemailPlayer> m_playerObject;
    VoicemailListModel *m_model;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    Timings m_timings;
    QTimer m_pollTimer;
    QList<QTimer *> m_followUpTimers;
    QElapsedTimer m_focusClock;
    QString m_sessionKey;
    quint64 m_generation = 0;
    bool m_cacheLoaded = false;
    bool m_hasPage = false;
    std::optional<Page> m_pendingPage;
    CacheState m_inboxState;
    int m_shownUnread = 0;
    bool m_shownTranscription = true;
    bool m_listInFlight = false;
    bool m_unavailable = false;
    QSet<QString> m_heardInFlight;
    QSet<QString> m_deleteInFlight;
    QSet<QString> m_namesRequested;
    QString m_state = QStringLiteral("unavailable");
    bool m_refreshFailed = false;
    bool m_refreshing = false;
    QString m_selectedId;
    QList<Clip> m_clips;
    QHash<QString, std::shared_ptr<AudioStream>> m_fetching; // downloads running, by message
    QString m_loadedId;
    std::shared_ptr<AudioStream> m_loadedStream;
    bool m_playWhenReady = false;
    bool m_playing = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_rate = 1.0;
    bool m_audioLoading = false;
    QString m_audioError;
    qint64 m_listenedMs = 0;
    qint64 m_lastPositionMs = 0;
    bool m_rewoundAtEnd = false; // finished and rewound; late position reports are dropped
    bool m_privacyMode = false;
    int m_refreshCount = 0;
    int m_focusCount = 0;
};

} // namespace VoicemailInbox
