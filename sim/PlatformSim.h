// The platform simulator: the call-centre platform's REST service, the portal, an OpenID
// Connect provider, the edge-list and the update servers, over HTTPS and plain HTTP on
// loopback, with a throw-away CA, an Ed25519 test signing key and a DNS responder for the
// test host names. Lives on the thread that creates it and answers from its event loop.
#pragma once

#include "sim/IdempotencyStore.h"
#include "sim/PlatformWorld.h"
#include "sim/SimCertificates.h"
#include "sim/SimRequest.h"
#include "sim/SimScript.h"
#include "sim/SimSessions.h"
#include "sim/SimSigner.h"
#include "sim/SipCallLog.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslServer>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>


namespace sim {

class AccountManagerService;
class CrashIntakeService;
class ISimService;
class SimFileShare;
class SimHttpServer;
class SimResolver;

class PlatformSim : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool https = true;
        bool http = true;
        bool resolver = true;
        QHostAddress address = QHostAddress::LocalHost;
        quint16 httpsPort = 0; // 0: a free port
        quint16 httpPort = 0;
        quint16 resolverPort = 0;
        QStringList dnsZones{QStringLiteral("sim.test")}; // certificate wildcards and resolver zones
        QStringList dnsNames;  // further names for the server certificate
        QByteArray signingSeed; // 32 bytes for a fixed signing key; otherwise a random one
        qint64 maxRequestBytes = 1 << 20; // larger request bodies get 413
        bool fileShare = true;            // the chat file-sharing server, on a port of its own
        quint16 fileSharePort = 0;
        qint64 fileShareMaxBytes = 524288000 + (1 << 20); // its own cap on one upload
        // The registrar's log of the SIP requests it received (SipCallLog): the day's calls,
        // connected calls and talk time then come from there, read at each request; empty: from
        // the calls the phone asks about and the outcomes it records.
        QString sipLogFile;
    };

    explicit PlatformSim(QObject *parent = nullptr);
    ~PlatformSim() override;

    bool start(const Options &options);
    bool start() { return start(Options()); }
    void stop();
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }

    quint16 httpsPort() const;
    quint16 httpPort() const;
    quint16 resolverPort() const;
    QUrl httpsUrl() const;        // https://127.0.0.1:port, the platform base URL
    QUrl httpUrl() const;         // http://127.0.0.1:port
    QUrl edgeListBaseUrl() const; // ends with "/phone/"
    QUrl updateBaseUrl() const;   // ends with "/phone"
    QUrl oidcIssuer() const;      // the authorization server URL (discovery below it)
    QUrl accountManagerUrl() const; // ends with "/accounts/api/"
    // The chat file-sharing server (see SimFileShare): its upload address, https://ADDRESS:PORT/files.
    QUrl fileShareUrl() const;
    SimFileShare &fileShare() { return *m_fileShare; }
    // The account manager's accounts, tokens and codes (see AccountManagerService).
    AccountManagerService &accountManager() { return *m_accountManager; }
    // The crash-report intake and the reports it accepted (see CrashIntakeService).
    CrashIntakeService &crashIntake() { return *m_crashIntake; }

    const SimCertificates &certificates() const { return m_certificates; }
    QList<QSslCertificate> caCertificates() const;
    const SimSigner &signer() const { return *m_signer; }
    QByteArray signingPublicKey() const { return m_signer->publicKey(); }

    PlatformWorld &world() { return m_world; }
    SimScript &script() { return m_script; }
    SimSessions &sessions() { return m_sessions; }
    IdempotencyStore &idempotency() { return m_idempotency; }

    void loadDemo();
    // {"demo": true} or {"world": {...}}, plus optional "script": [...] (see sim/README.md).
    bool loadScenario(const QJsonObject &scenario, QString *error);

    // Every request received since the start or the last clear, oldest first.
    QList<SimRequest> requests() const { return m_requests; }
    QList<SimRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const;

    // A session token for a user of the world, as a successful role proof would give.
    QByteArray sessionTokenFor(const QString &user);
    // The user of a request's platform session; nullptr when its bearer token is not one. The
    // user counts as seen now.
    PlatformWorld::User *sessionUser(const SimRequest &request);
    // How long a user counts as about after the phone was last heard from: the phone's
    // statistics poll (30 s) and half of it again for a late one, so that a signed-in phone
    // never lapses and a phone signed out lapses before its next poll would have come.
    static constexpr qint64 PresenceWindowSecs = 45;
    // Whether the user's phone was heard from within the window.
    bool about(const PlatformWorld::User &user) const;

    QByteArray edgeListDocument() const;
    QByteArray edgeListSignature() const; // base64 text, no line break
    QByteArray updateManifest(const QString &channel) const;
    QByteArray updateEnvelope(const QString &channel) const;
    QByteArray updatePackage(const QString &channel) const;
    QString updatePackagePath(const QString &channel) const;

signals:
    void requestReceived(const QString &description);
    // An outcome became the call's record (a replay or a refused second one is not).
    void outcomeRecorded(const QString &callId, const QString &outcomeId);

private:
    SimAnswer dispatch(const SimRequest &request);
    SimAnswer serve(const SimRequest &request);
    // The calls the SIP side saw end since the last request, in their users' figures.
    void learnSignalledCalls();

    Options m_options;
    SipCallLog m_sipCalls;
    bool m_running = false;
    QString m_error;
    SimCertificates m_certificates;
    std::unique_ptr<SimSigner> m_signer;
    PlatformWorld m_world;
    SimScript m_script;
    SimSessions m_sessions;
    IdempotencyStore m_idempotency;
    QList<SimRequest> m_requests;
    std::function<QDateTime()> m_clock;
    std::vector<std::unique_ptr<ISimService>> m_services;
    AccountManagerService *m_accountManager = nullptr; // one of m_services
    CrashIntakeService *m_crashIntake = nullptr;        // one of m_services
    SimHttpServer *m_server = nullptr;
    // The HTTP server takes the listeners it is bound to as children.
    QPointer<QSslServer> m_sslListener;
    QPointer<QTcpServer> m_tcpListener;
    SimResolver *m_resolver = nullptr;
    SimFileShare *m_fileShare = nullptr; // a child, made with the simulator
};

} // namespace sim
