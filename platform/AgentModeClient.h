// The agent-mode exchange of the call the agent looks at: session check, coaching cues, call
// script and state, availability and call tag changes; GUI thread.
#pragma once

#include "AgentCue.h"
#include "PlatformError.h"
#include "PlatformPipeline.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <optional>

namespace quillet::platform {

// Requests go out only while the panel is open on a call (startCall with its id) and only to an
// https base URL with a host. The console API serves the session check and the cues; the call
// script, state, availability and tag exist only under the local contract, https to a loopback
// host (the simulator). A change carries an idempotency key, is sent once more with that key
// when it surely never arrived, and otherwise blocks every further change until reconcile()
// has reloaded the call state. A 401 on any request ends the session here (sessionRejected).
class AgentModeClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(int availability READ availabilityValue NOTIFY availabilityChanged)
    Q_PROPERTY(QString script READ script NOTIFY scriptChanged)
    Q_PROPERTY(QVariantList cues READ cuesVariant NOTIFY cuesChanged)
    Q_PROPERTY(int callTag READ callTagValue NOTIFY callTagChanged)
    Q_PROPERTY(bool supervisorWhisper READ supervisorWhisper NOTIFY supervisorWhisperChanged)
    Q_PROPERTY(bool mutationUnknown READ mutationUnknown NOTIFY mutationUnknownChanged)
    Q_PROPERTY(bool mutationPending READ mutationPending NOTIFY mutationPendingChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    enum class AgentAvailability { Unknown = 0, Available = 1, WrapUp = 2, Break = 3 };
    Q_ENUM(AgentAvailability)
    enum class AgentTag { Unknown = 0, None = 1, Ftd = 2, Redeposit = 3 };
    Q_ENUM(AgentTag)
    enum class Mutation { None = 0, Availability = 1, CallTag = 2 };

    static constexpr int kPollIntervalMs = 3000;

    explicit AgentModeClient(QObject *parent = nullptr);
    AgentModeClient(const QUrl &baseUrl, QObject *parent = nullptr);
    ~AgentModeClient() override;

    bool ready() const { return m_ready; }
    bool signedIn() const { return m_signedIn; }
    AgentAvailability availability() const { return m_availability; }
    int availabilityValue() const { return int(m_availability); }
    QString script() const { return m_script; }
    QList<AgentCue> cues() const { return m_cues; }
    QVariantList cuesVariant() const;
    AgentTag callTag() const { return m_callTag; }
    int callTagValue() const { return int(m_callTag); }
    bool supervisorWhisper() const { return m_supervisorWhisper; }
    bool mutationUnknown() const { return m_mutationUnknown; }
    bool mutationPending() const { return m_pendingMutation != Mutation::None; }
    QString lastError() const { return m_lastError; }
    QByteArray bearerToken() const { return m_token; }
    QString callId() const { return m_callId; }

    static AgentAvailability availabilityFrom(const QString &name);
    static QString availabilityTo(AgentAvailability value);
    static AgentTag tagFrom(const QString &name);
    static QString tagTo(AgentTag value);
    // True for the network errors that mean the request cannot have reached the server.
    static bool undelivered(int networkError);
    // https with a host (PlatformUrl).
    bool urlAllowed() const;
    // The local contract: https to 127.0.0.1, localhost or ::1.
    bool mockContractAllowed() const;

    void setSslConfiguration(const QSslConfiguration &configuration);
    // A different token restarts the current call; the same bytes do nothing.
    void setBearerToken(const QByteArray &token);

    Q_INVOKABLE void startCall(const QString &callId);
    Q_INVOKABLE void poll();
    Q_INVOKABLE void reconcile();
    Q_INVOKABLE void setAvailability(int value);
    Q_INVOKABLE void setAvailabilityName(const QString &name);
    Q_INVOKABLE void setCallTag(int value);
    Q_INVOKABLE void setCallTagName(const QString &name);

signals:
    void readyChanged();
    void signedInChanged();
    void availabilityChanged(int availability);
    void scriptChanged();
    void cuesChanged();
    void callTagChanged(int tag);
    void supervisorWhisperChanged(bool whisper);
    void mutationUnknownChanged(bool unknown);
    void mutationPendingChanged();
    void lastErrorChanged();
    void errorOccurred(const quillet::platform::PlatformError &error);
    // The platform answered 401: the session token it was given is no longer valid. Not again
    // until a session check has succeeded since.
    void sessionRejected();

private:
    using ReplyCallback = std::function<void(const PlatformReplyData &)>;

    void request(QNetworkRequest request, const QByteArray &verb, const QByteArray &body, ReplyCallback callback);
    void get(const QString &path, ReplyCallback callback);
    void getEncoded(const QString &encodedPath, ReplyCallback callback);
    void post(const QString &encodedPath, const QJsonObject &body, const QByteArray &key, ReplyCallback callback);
    void fail(ErrorKind kind, const QString &message);
    static bool succeeded(const PlatformReplyData &reply) { return reply.status == 200 && reply.ok; }
    // The encoded path of a per-call endpoint; empty when the call id cannot form one segment.
    QString callPath(const QString &suffix) const;

    void onSessionCheck(const PlatformReplyData &reply);
    void fetchCues();
    void parseCues(const QJsonObject &reply);
    void fetchStreamToken(qint64 sessionId);
    void fetchScript();
    void fetchState();
    bool parseState(const QJsonObject &state);
    QString mutationPath(Mutation kind) const;
    void mutate(Mutation kind, const QJsonObject &body);
    void onMutationReply(Mutation kind, const QJsonObject &body, const QByteArray &key, const PlatformReplyData &reply);
    bool completeMutation(Mutation kind, const QJsonObject &reply);
    void retryMutation(Mutation kind, const QJsonObject &body, const QByteArray &key);
    void enterUnknown(ErrorKind kind, const QString &message);

    QUrl m_baseUrl;
    QNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_tls;
    QTimer m_pollTimer;
    QByteArray m_token;
    QString m_callId;
    qint64 m_coachingSessionId = 0;
    bool m_ready = false;
    bool m_signedIn = false;
    AgentAvailability m_availability = AgentAvailability::Unknown;
    QString m_script;
    QList<AgentCue> m_cues;
    AgentTag m_callTag = AgentTag::Unknown;
    bool m_supervisorWhisper = false;
    bool m_mutationUnknown = false;
    QString m_lastError;
    Mutation m_pendingMutation = Mutation::None;
    quint64 m_generation = 0;
    bool m_cueInFlight = false;
    bool m_stateInFlight = false;
    quint64 m_mutationSerial = 0;
    bool m_rejectionReported = false;
};

} // namespace quillet::platform
