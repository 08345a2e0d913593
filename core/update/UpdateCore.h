// The self-updater: checks the signed manifest on a timer, keeps the call policy and the state
// file, announces or downloads the offered version and decides when it installs; GUI thread.
#pragma once

#include "IClock.h"
#include "IUpdateFetcher.h"
#include "IUpdateInstaller.h"
#include "IUpdateStateStore.h"
#include "UpdateState.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <memory>

class UpdateCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString minimumVersion READ minimumVersion NOTIFY callPolicyChanged)
    Q_PROPERTY(bool newCallsBlocked READ newCallsBlocked NOTIFY callPolicyChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(int state READ stateValue NOTIFY stateChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY infoChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY infoChanged)
    Q_PROPERTY(QString downloadUrl READ downloadUrl NOTIFY infoChanged)
    Q_PROPERTY(QString lastCheck READ lastCheck NOTIFY infoChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY infoChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY infoChanged)
    Q_PROPERTY(bool needsAdmin READ needsAdmin CONSTANT)
    Q_PROPERTY(bool critical READ critical NOTIFY infoChanged)
    Q_PROPERTY(bool tonightScheduled READ tonightScheduled NOTIFY tonightScheduledChanged)
    Q_PROPERTY(bool installsAfterCall READ installsAfterCall NOTIFY infoChanged)
public:
    enum State {
        Idle = 0,
        Checking = 1,
        UpToDate = 2,
        Downloading = 3,
        ReadyToInstall = 4,
        WaitingForCall = 5,
        Installing = 6,
        NotifyOnly = 7,
        Disabled = 8,
        Error = 9,
        Deferred = 10
    };
    Q_ENUM(State)
    enum class Trigger { Automatic = 0, Manual = 1 };

    struct Options {
        QString currentVersion;
        QString buildChannel;     // asked for when no channel is stored
        QString platform;         // manifest platform key; empty: no updates here
        QString updateDir;        // state files and downloaded installers
        QString baseUrl;          // without a trailing "/"
        bool disabled = false;
        int firstCheckDelayMs = 15000;
        int tickMs = 900000;
        qint64 checkIntervalSecs = 21600;  // also the length of a postponement
        int countdownSeconds = 30;
        int countdownStepMs = 1000;
    };

    static constexpr const char *InstallerPrefix = "RururarEzov-update-";

    // Takes over the four ports.
    UpdateCore(Options options, IUpdateFetcher *fetcher, IUpdateInstaller *installer, IUpdateStateStore *store,
               IClock *clock, QObject *parent = nullptr);
    ~UpdateCore() override;

    // Once: the first check after firstCheckDelayMs, then the tick. Nothing when disabled.
    void start();
    bool isStarted() const { return m_started; }

    QString minimumVersion() const { return m_persisted.minimumVersion; }
    // Fail closed: with a minimum stored, an unreadable running version blocks too.
    bool newCallsBlocked() const;
    QString currentVersion() const { return m_options.currentVersion; }
    QString channel() const { return m_channel; }
    void setChannel(const QString &channel);
    State state() const { return m_state; }
    int stateValue() const { return int(m_state); }
    QString availableVersion() const { return m_availableVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QString downloadUrl() const { return m_downloadUrl; }
    QString lastCheck() const;
    QString statusText() const { return m_statusText; }
    double progress() const { return m_progress; }
    int countdown() const { return m_countdown; }
    bool canInstall() const;
    bool needsAdmin() const;
    bool critical() const { return m_critical; }
    bool tonightScheduled() const { return m_tonightScheduled; }
    // Waiting for the call to end, the install then starts by itself: the user asked for it
    // (Install now, Restart now, a tonight whose hour has come) or the offer is critical. False
    // for an offer that reached a call unasked: the call's end only offers it.
    bool installsAfterCall() const;
    // Whether a call is active, as the call tracker last said (true until it speaks).
    bool callActive() const { return m_callActive; }
    QString manifestUrl() const;
    // Why the recorded install attempt did not arrive, from the helper's result record.
    QString describeFailedAttempt(const QJsonObject &result) const;
    // The downloaded installer's path for a package digest (hex).
    QString installerPathFor(const QByteArray &sha256Hex) const;
    bool verifyFileHash(const QString &path, const QByteArray &expectedSha256) const;

    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void installNow();
    Q_INVOKABLE void restartNow();
    Q_INVOKABLE void postpone();
    Q_INVOKABLE void scheduleTonight();

public slots:
    void setCallActive(bool active);
    void onTick();
    void checkTonightDeadline();

signals:
    void callPolicyChanged();
    void channelChanged();
    void stateChanged();
    void infoChanged();
    void progressChanged();
    void countdownChanged();
    void tonightScheduledChanged();
    void quitRequested();

private:
    void runCheck(Trigger trigger);
    void onManifest(int generation, bool ok, const QByteArray &envelope, const QString &error);
    void setState(State state, const QString &text);
    void decideInstall(bool consent, bool immediate);
    void startCountdown();
    void onCountdownStep();
    void stopCountdown();
    void clearTonight();
    void resetOffer();
    void launchInstall();
    void clearStaleInstallers(const QString &keep);
    QString failedVersionText() const;
    // Whether the end of the call, were it now, would start the install by itself.
    bool callEndInstalls() const;

    Options m_options;
    std::unique_ptr<IUpdateFetcher> m_fetcher;
    std::unique_ptr<IUpdateInstaller> m_installer;
    std::unique_ptr<IUpdateStateStore> m_store;
    std::unique_ptr<IClock> m_clock;

    UpdateState m_persisted;
    QString m_channel;
    State m_state = Idle;
    QString m_statusText;
    bool m_started = false;
    bool m_updatesDisabled = false;
    bool m_callActive = true;  // until the call tracker says otherwise
    int m_checkGeneration = 0;
    bool m_consented = false;
    bool m_critical = false;
    bool m_tonightScheduled = false;
    bool m_tonightDue = false;
    QDateTime m_tonightDeadline;
    QDateTime m_postponedAtUtc;
    QString m_availableVersion;
    QString m_releaseNotes;
    QString m_downloadUrl;
    QByteArray m_expectedSha256;
    qint64 m_expectedSize = 0;
    QString m_readyInstallerPath;
    QString m_failedVersion;
    QString m_failedText;
    double m_progress = 0.0;
    int m_countdown = -1;
    QTimer m_firstCheckTimer;
    QTimer m_tickTimer;
    QTimer m_countdownTimer;
    QTimer m_tonightTimer;
};
