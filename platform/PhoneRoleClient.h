// Proves the signed-in line to the platform, holds the platform session and the role it grants,
// and asks for the team list and supervision targets; GUI thread.
#pragma once

#include "PhoneAgent.h"
#include "PlatformError.h"
#include "PlatformPipeline.h"
#include "RoleFeatures.h"
#include "SecretStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace quillet::platform {

enum class PhoneRole { Agent = 0, TeamLead = 1, Supervisor = 2 };

// Delays between failed detection attempts: initial, doubled per failure, capped at maximum (ms).
struct RetryTiming {
    qint64 initial = 2000;
    qint64 maximum = 300000;
};

// The proof never sends the line secret: the secret is read from the store, the platform's
// challenge is answered with a two-step SHA-256 digest over the shared realm, and the session
// token that comes back is the bearer token of every other platform request. The last proven
// role is kept in a small cache file ("phone-role.json", owner-only) so that the next start
// shows it until its first detection runs. Base URLs other than https with a host are refused.
class PhoneRoleClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)
    // Team leads and supervisors see the wallboard's ways in; agents never do.
    Q_PROPERTY(bool wallboardVisible READ wallboardVisible NOTIFY roleChanged)
    Q_PROPERTY(bool detecting READ detecting NOTIFY detectingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(quillet::platform::RoleFeatures *features READ features CONSTANT)

public:
    // The realm both sides put into the first digest; the platform computes the same.
    static constexpr const char *kRoleRealm = "rururarezov-role";
    static constexpr const char *kCacheFileName = "/phone-role.json";
    // A keychain read that has not answered by then fails the attempt (the retry schedule runs).
    static constexpr int kSecretReadTimeoutMs = 30000;

    PhoneRoleClient(std::shared_ptr<SecretStore> store, const QUrl &baseUrl, RetryTiming timing,
                    QObject *parent = nullptr);
    PhoneRoleClient(std::shared_ptr<SecretStore> store, const QUrl &baseUrl, QObject *parent = nullptr);
    ~PhoneRoleClient() override;

    QString role() const;
    bool wallboardVisible() const { return m_role == PhoneRole::TeamLead || m_role == PhoneRole::Supervisor; }
    bool detecting() const { return m_detecting; }
    // A session is on its way: none yet, and a proof is under way, or the last one found the
    // line's secret not stored yet (the sign-in stores it while the line registers) and the
    // next is scheduled, or the last one went unanswered or was answered with an error other
    // than a refusal and the next starts within RetrySoonMs. Told by detectingChanged and
    // sessionChanged.
    bool opening() const;
    static constexpr int RetrySoonMs = 5000;
    QString error() const { return m_error; }
    RoleFeatures *features() const { return m_features; }
    // Empty while no platform session exists.
    QByteArray sessionToken() const { return m_sessionToken; }
    PhoneRole phoneRole() const { return m_role; }
    static QString roleText(PhoneRole role);

    // Keeps a copy that always verifies the peer; every later request carries it.
    void setSslConfiguration(const QSslConfiguration &configuration);
    void setSecretReadTimeoutMs(int ms) { m_secretReadTimeoutMs = ms; }
    // The delay of the retry that waits, in ms; -1 when none does.
    int retryDelayMs() const { return m_retryTimer.isActive() ? m_retryTimer.interval() : -1; }

    // Where "phone-role.json" lies; empty: the application's configuration folder.
    void setCacheDirectory(const QString &path) { m_cacheDirectory = path; }
    QString cacheFilePath() const;
    // Applies the role of the cache file, when there is a readable one.
    void loadCachedRole();

    // Proves the role of the line: user name and the keychain key of its secret.
    Q_INVOKABLE void detectRole(const QString &user, const QString &secretKey);
    // The team list: answered by agentsReady or agentsFailed.
    Q_INVOKABLE void refreshAgents();
    // The supervision target of one agent: answered by supervisionTarget or supervisionFailed,
    // both with the agent id unchanged.
    Q_INVOKABLE void requestSupervision(const QString &agentId);

    // The platform refused the session elsewhere (an agent-mode request answered 401): it is
    // emptied and a new proof started, as a 401 to the team list does.
    void renewSession();
    // Sign-out: no line any more, the session and every attempt end, nothing is retried.
    void endSession();

signals:
    void roleChanged();
    void detectingChanged();
    void errorChanged();
    // The session token changed.
    void sessionChanged();
    void agentsReady(const QList<quillet::platform::PhoneAgent> &agents);
    void agentsFailed(const QString &message);
    void supervisionTarget(const QString &agentId, const QString &spyTarget);
    void supervisionFailed(const QString &agentId, const QString &message);
    void errorOccurred(const quillet::platform::PlatformError &error);

private:
    using ReplyCallback = std::function<void(const PlatformReplyData &)>;

    bool urlAllowed() const;
    QNetworkRequest endpointRequest(const QString &path) const;
    void request(QNetworkRequest request, const QByteArray &verb, const QByteArray &body, ReplyCallback callback);
    void post(QNetworkRequest request, const QJsonObject &object, const QByteArray &idempotencyKey,
              ReplyCallback callback);
    void fail(ErrorKind kind, const QString &message);
    void abandonRequests();
    void startDetectionAttempt();
    void onSecretRead(const SecretResult &result);
    void postChallenge();
    void postSession(const QByteArray &nonce);
    void finishDetection(PhoneRole role, const PhoneRoleFeaturesData &features, const QByteArray &token);
    void failDetection(ErrorKind kind, const QString &message);
    void scheduleDetectionRetry();
    void applyRole(PhoneRole role, const PhoneRoleFeaturesData &features);
    void clearSession();
    void cancelInFlightOperations();
    void writeCache();
    void onAgentsReply(const PlatformReplyData &reply);
    void onSupervisionReply(const QString &agentId, const QByteArray &key, const PlatformReplyData &reply);

    QUrl m_baseUrl;
    std::shared_ptr<SecretStore> m_store;
    RetryTiming m_timing;
    QNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_tls;
    quint64 m_generation = 0;
    QTimer m_retryTimer;
    QTimer m_secretReadTimer;
    int m_secretReadTimeoutMs = kSecretReadTimeoutMs;
    RoleFeatures *m_features = nullptr;
    QString m_user;
    QString m_secretKey;
    QByteArray m_derivedKey;
    int m_retryCount = 0;
    bool m_detecting = false;
    bool m_waitingForSecret = false;
    // The last attempt failed for a reason the next may not meet (no answer, a server error).
    bool m_retryMayOpen = false;
    PhoneRole m_role = PhoneRole::Agent;
    QString m_error;
    QByteArray m_sessionToken;
    QString m_roleUser;
    QString m_cacheDirectory;
    // Team list and supervision.
    bool m_agentsInFlight = false;
    QString m_pendingSupervisionAgent;
    QString m_supervisionKeyAgent;
    QByteArray m_supervisionKey;
};

} // namespace quillet::platform
