/*
 * Runs the simulator's listeners and puts each HTTP request through one path: dispatch() takes in
 * the signalled calls, records the request and lets the script answer or shape it, and serve()
 * asks the services in turn. Services other than the crash intake are given the simulator, through
 * which they reach the shared world, sessions and clock. start() makes the certificates before the
 * listeners that use them, and stop() also clears up after a start that failed halfway. The edge
 * list and update documents are built from the world at each call, so a change to it shows in the
 * next one.
 */
#include "sim/PlatformSim.h"

#include "sim/AgentModeService.h"
#include "sim/CallCentreService.h"
#include "sim/OidcService.h"
#include "sim/PortalService.h"
#include "sim/ReleaseService.h"
#include "sim/CrashIntakeService.h"
#include "sim/RoleService.h"
#include "sim/SimFileShare.h"
#include "sim/SimHttpServer.h"
#include "sim/SimResolver.h"
#include "sim/VoicemailService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include "sim/AccountManagerService.h"

#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace sim {

// serve() asks the services in the order they are added here, so the first to claim a path wins. A
// signer is made at once so that signer() works before start(); start() replaces it, so a
// reference kept across a start dangles.
PlatformSim::PlatformSim(QObject *parent)
    : QObject(parent), m_signer(std::make_unique<SimSigner>()), m_fileShare(new SimFileShare(this)) {
    m_services.push_back(std::make_unique<RoleService>(*this));
    m_services.push_back(std::make_unique<AgentModeService>(*this));
    m_services.push_back(std::make_unique<CallCentreService>(*this));
    m_services.push_back(std::make_unique<VoicemailService>(*this));
    m_services.push_back(std::make_unique<PortalService>(*this));
    m_services.push_back(std::make_unique<OidcService>(*this));
    m_services.push_back(std::make_unique<ReleaseService>(*this));
    auto intake = std::make_unique<CrashIntakeService>();
    m_crashIntake = intake.get();
    m_services.push_back(std::move(intake));
    auto accounts = std::make_unique<AccountManagerService>(*this);
    m_accountManager = accounts.get();
    m_services.push_back(std::move(accounts));
}

// QObject deletes children only after this class's members are gone, while the server's handler
// uses those members, so the server has to go here.
PlatformSim::~PlatformSim() { stop(); }

bool PlatformSim::start(const Options &options) {
    // Makes a second start() a restart: the listeners are new, while the world, script and
    // sessions carry over.
    stop();
    m_options = options;
    m_error.clear();
    m_signer = std::make_unique<SimSigner>(options.signingSeed);
    m_sipCalls = SipCallLog();
    m_sipCalls.setFile(options.sipLogFile);
    m_world.callsFromSignalling = m_sipCalls.isSet();

    QStringList names;
    // A wildcard does not cover the bare name, so each zone gives two entries: sim.test and
    // *.sim.test.
    for (const QString &zone : options.dnsZones) names << zone << u"*."_s + zone;
    for (const QJsonValue &edge : m_world.edges) names << edge.toObject().value(u"host"_s).toString().trimmed();
    names << options.dnsNames;
    if (!m_certificates.generate(names)) {
        m_error = m_certificates.errorString();
        return false;
    }

    m_server = new SimHttpServer([this](const SimRequest &r) { return dispatch(r); }, this);
    if (options.https) {
        m_sslListener = new QSslServer(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(m_certificates.serverCertificate());
        tls.setPrivateKey(m_certificates.serverKey());
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_sslListener->setSslConfiguration(tls);
        if (!m_sslListener->listen(options.address, options.httpsPort)) {
            // The text is read before stop(), which deletes the listener; stop() leaves m_error as
            // it is for the caller.
            m_error = u"cannot listen for HTTPS: %1"_s.arg(m_sslListener->errorString());
            stop();
            return false;
        }
        m_server->bind(m_sslListener);
    }
    if (options.http) {
        m_tcpListener = new QTcpServer(this);
        if (!m_tcpListener->listen(options.address, options.httpPort)) {
            m_error = u"cannot listen for HTTP: %1"_s.arg(m_tcpListener->errorString());
            stop();
            return false;
        }
        m_server->bind(m_tcpListener);
    }
    if (options.fileShare) {
        m_fileShare->setMaxUploadBytes(options.fileShareMaxBytes);
        if (!m_fileShare->start(options.address, options.fileSharePort, m_certificates.serverCertificate(),
                                m_certificates.serverKey())) {
            m_error = u"cannot listen for the file-sharing server"_s;
            stop();
            return false;
        }
    }
    if (options.resolver) {
        m_resolver = new SimResolver(this);
        m_resolver->setZones(options.dnsZones);
        if (!m_resolver->listen(options.address, options.resolverPort)) {
            m_error = u"cannot listen for DNS on UDP port %1"_s.arg(options.resolverPort);
            stop();
            return false;
        }
    }
    m_running = true;
    return true;
}

void PlatformSim::stop() {
    m_running = false;
    if (m_fileShare) m_fileShare->stop();
    delete m_resolver;
    m_resolver = nullptr;
    if (m_sslListener) m_sslListener->close();
    if (m_tcpListener) m_tcpListener->close();
    delete m_server; // closes the connections it holds and deletes the listeners bound to it
    m_server = nullptr;
    // The QPointer is null by now for a listener that the server deleted; what can be left is one
    // whose listen() failed before it was bound.
    delete m_sslListener.data();
    delete m_tcpListener.data();
}

quint16 PlatformSim::httpsPort() const { return m_sslListener ? m_sslListener->serverPort() : 0; }
quint16 PlatformSim::httpPort() const { return m_tcpListener ? m_tcpListener->serverPort() : 0; }
quint16 PlatformSim::resolverPort() const { return m_resolver ? m_resolver->port() : 0; }

namespace {
QUrl baseUrl(const QString &scheme, const QHostAddress &address, quint16 port) {
    QUrl url;
    url.setScheme(scheme);
    // A wildcard address is good for listening but not for connecting, so the URL names loopback
    // instead.
    url.setHost(address == QHostAddress::Any || address == QHostAddress::AnyIPv4 ? u"127.0.0.1"_s : address.toString());
    url.setPort(port);
    return url;
}
} // namespace

QUrl PlatformSim::httpsUrl() const { return baseUrl(u"https"_s, m_options.address, httpsPort()); }
QUrl PlatformSim::httpUrl() const { return baseUrl(u"http"_s, m_options.address, httpPort()); }

QUrl PlatformSim::edgeListBaseUrl() const {
    QUrl url = httpsUrl();
    url.setPath(u"/phone/"_s);
    return url;
}

QUrl PlatformSim::updateBaseUrl() const {
    QUrl url = httpsUrl();
    url.setPath(u"/phone"_s);
    return url;
}

QUrl PlatformSim::oidcIssuer() const {
    QUrl url = httpsUrl();
    url.setPath(u"/oidc"_s);
    return url;
}

QList<QSslCertificate> PlatformSim::caCertificates() const { return {m_certificates.caCertificate()}; }

void PlatformSim::loadDemo() {
    QString error;
    if (!m_world.load(PlatformWorld::demoJson(), &error)) qWarning().noquote() << "[PlatformSim]: demo world refused:" << error;
}

// Everything is loaded into local copies and put in place only at the end, so a scenario that
// fails leaves the current world and script untouched. A true demo wins over world; with neither,
// the current world stays. Success replaces the script as well, so a scenario without one drops
// the earlier rules.
bool PlatformSim::loadScenario(const QJsonObject &scenario, QString *error) {
    PlatformWorld world;
    if (scenario.value(u"demo"_s).toBool()) {
        if (!world.load(PlatformWorld::demoJson(), error)) return false;
    } else if (scenario.contains(u"world"_s)) {
        if (!scenario.value(u"world"_s).isObject()) {
            if (error) *error = u"world must be an object"_s;
            return false;
        }
        if (!world.load(scenario.value(u"world"_s).toObject(), error)) return false;
    } else {
        world = m_world;
    }
    SimScript script;
    if (!script.load(scenario.value(u"script"_s).toArray(), error)) return false;
    // toArray() turns any other type into an empty array, so the load above cannot notice a script
    // of the wrong type.
    if (scenario.contains(u"script"_s) && !scenario.value(u"script"_s).isArray()) {
        if (error) *error = u"script must be an array"_s;
        return false;
    }
    m_world = world;
    m_script = script;
    return true;
}

QList<SimRequest> PlatformSim::requestsTo(const QString &path) const {
    QList<SimRequest> out;
    for (const SimRequest &r : m_requests)
        if (r.path == path) out << r;
    return out;
}

QDateTime PlatformSim::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

QByteArray PlatformSim::sessionTokenFor(const QString &user) {
    if (PlatformWorld::User *seen = m_world.findUser(user))
        seen->lastSeen = now();
    return m_sessions.issueSession(user);
}

// The pointer leads into m_world, so the time is written to the world itself, where about() finds
// it. Do not keep the pointer across loadScenario() or loadDemo(), which load the world anew.
PlatformWorld::User *PlatformSim::sessionUser(const SimRequest &request) {
    const QString name = m_sessions.sessionUser(request.bearer());
    PlatformWorld::User *user = name.isEmpty() ? nullptr : m_world.findUser(name);
    if (user)
        user->lastSeen = now();
    return user;
}

// A user never seen has an invalid time and is not about. The limit itself still counts: 45
// seconds ago is about, 46 is not.
bool PlatformSim::about(const PlatformWorld::User &user) const {
    return user.lastSeen.isValid() && user.lastSeen.secsTo(now()) <= PresenceWindowSecs;
}

void PlatformSim::learnSignalledCalls() {
    if (!m_sipCalls.isSet()) return;
    for (const SipCallLog::Event &call : m_sipCalls.take()) {
        // A supervisor's leg to an agent's supervision target handles no call.
        if (m_world.isSupervisionTarget(call.toUser) || m_world.isSupervisionTarget(call.fromUser)) continue;
        // The user's own call: placed by it, or taken.
        PlatformWorld::User *placedBy = m_world.findUser(call.fromUser);
        // The caller comes first: in a call between two users of the world, the call goes into the
        // caller's figures. The user called is looked up only when the caller is not in the world.
        PlatformWorld::User *user = placedBy ? placedBy : m_world.findUser(call.toUser);
        if (!user) continue;
        if (call.kind == SipCallLog::Event::Placed) {
            m_world.learnPlacedCall(*user);
            // An attempt on the number called, whatever comes of it.
            if (placedBy) m_world.learnAttempt(call.toUser, now());
        } else {
            m_world.learnConnectedCall(*user, call.talkSeconds);
        }
    }
}

SimAnswer PlatformSim::dispatch(const SimRequest &request) {
    // What the SIP side saw happen is in the figures before any answer gives them.
    learnSignalledCalls();
    // Recorded before the script and the size check, so requests() also shows those that a rule
    // answers or that get 413.
    m_requests.append(request);
    emit requestReceived(request.describe());
    std::optional<SimScript::Rule> rule = m_script.take(request);
    if (rule && !rule->passThrough) return rule->answer;
    // The crash intake has a cap of its own. A body of exactly the cap goes through: with the
    // default of 1048576 bytes, one of 1048577 gets 413 and reaches no service.
    const qint64 cap = CrashIntakeService::owns(request) ? CrashIntakeService::MaxBytes : m_options.maxRequestBytes;
    SimAnswer answer = request.body.size() > cap
                           ? SimAnswer::error(413, u"payload_too_large"_s)
                           : serve(request);
    // A pass-through rule keeps the status and body of the answer made above and changes only how
    // it is delivered. A new delivery field in SimAnswer has to be copied here too.
    if (rule) {
        answer.delayMs = rule->answer.delayMs;
        answer.bodyDelayMs = rule->answer.bodyDelayMs;
        answer.trickleBytes = rule->answer.trickleBytes;
        answer.trickleIntervalMs = rule->answer.trickleIntervalMs;
        answer.truncateAt = rule->answer.truncateAt;
        answer.dropConnection = rule->answer.dropConnection;
        answer.noContentLength = rule->answer.noContentLength;
    }
    return answer;
}

SimAnswer PlatformSim::serve(const SimRequest &request) {
    for (const auto &service : m_services)
        if (auto answer = service->handle(request)) return *answer;
    return SimAnswer::error(404, u"not_found"_s);
}

QByteArray PlatformSim::edgeListDocument() const {
    QJsonArray edges;
    for (const QJsonValue &v : m_world.edges) {
        QJsonObject edge = v.toObject();
        // An edge that brings its own pins keeps them, even if they do not match the server; the
        // others get the pin of the current server certificate.
        if (!edge.contains(u"spki_sha256"_s)) edge.insert(u"spki_sha256"_s, QJsonArray{m_certificates.serverSpkiPin()});
        edges.append(edge);
    }
    return QJsonDocument(QJsonObject{{u"version"_s, m_world.edgeListVersion}, {u"edges"_s, edges}})
        .toJson(QJsonDocument::Compact);
}

QUrl PlatformSim::fileShareUrl() const { return m_fileShare->port() ? m_fileShare->uploadUrl() : QUrl(); }

QUrl PlatformSim::accountManagerUrl() const {
    return QUrl(httpsUrl().toString() + u"/accounts/api/"_s);
}

// Builds the document again instead of taking the bytes served, so the signature fits only while
// the world and the certificate stay the same between the two calls.
QByteArray PlatformSim::edgeListSignature() const { return m_signer->sign(edgeListDocument()).toBase64(); }

QString PlatformSim::updatePackagePath(const QString &channel) const {
    const auto it = m_world.releases.constFind(channel);
    if (it == m_world.releases.cend()) return {};
    return u"/phone/packages/rururarezov-%1-%2.pkg"_s.arg(channel, it->version);
}

QByteArray PlatformSim::updatePackage(const QString &channel) const {
    const auto it = m_world.releases.constFind(channel);
    if (it == m_world.releases.cend()) return {};
    // The line is repeated past the wanted size and then cut. For channel "stable" and version
    // "1.2.0" it has 34 bytes, so a packageSize of 100 takes three lines, 102 bytes, and loses the
    // last two.
    const QByteArray line = "platform-sim package " + channel.toUtf8() + ' ' + it->version.toUtf8() + '\n';
    QByteArray data;
    data.reserve(it->packageSize);
    while (data.size() < it->packageSize) data += line;
    data.truncate(it->packageSize);
    return data;
}

QByteArray PlatformSim::updateManifest(const QString &channel) const {
    const auto it = m_world.releases.constFind(channel);
    if (it == m_world.releases.cend()) return {};
    // Expiry counts from a publishing time one hour back, so validHours of 24 leaves 23 hours from
    // now, and 1 leaves none.
    const QDateTime published = now().toUTC().addSecs(-3600);
    const QDateTime expires = published.addSecs(qint64(it->validHours) * 3600);
    // Built in full so that the hash and size below match the bytes updatePackage() gives; the
    // five platforms share this one package.
    const QByteArray package = updatePackage(channel);
    QUrl url = httpsUrl();
    url.setPath(updatePackagePath(channel));
    QJsonObject platforms;
    for (const char *key : {"linux-deb", "linux-rpm", "macos-universal", "windows-machine", "windows-user"}) {
        QJsonObject entry{{u"version"_s, it->version}, {u"url"_s, url.toString()},
                          {u"sha256"_s, QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())},
                          {u"size"_s, double(package.size())}};
        if (QByteArray(key).startsWith("windows-")) entry.insert(u"authenticode"_s, u"unsigned"_s);
        platforms.insert(QString::fromLatin1(key), entry);
    }
    QJsonObject manifest{{u"schema"_s, 1}, {u"channel"_s, channel}, {u"version"_s, it->version},
                         {u"published"_s, published.toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_s)},
                         {u"expires"_s, expires.toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_s)},
                         {u"sequence"_s, double(it->sequence)}, {u"critical"_s, it->critical},
                         {u"notes"_s, it->notes}, {u"platforms"_s, platforms}};
    if (!it->minimumVersion.isEmpty()) manifest.insert(u"minimum_version"_s, it->minimumVersion);
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

QByteArray PlatformSim::updateEnvelope(const QString &channel) const {
    // Built once and used for both fields: the manifest contains the time, so a second call could
    // give other bytes than those signed. Base64 carries the signed bytes through the JSON
    // unaltered. An unknown channel gives an empty envelope.
    const QByteArray manifest = updateManifest(channel);
    if (manifest.isEmpty()) return {};
    return QJsonDocument(QJsonObject{{u"manifest"_s, QString::fromLatin1(manifest.toBase64())},
                                     {u"signature"_s, QString::fromLatin1(m_signer->sign(manifest).toBase64())}})
        .toJson(QJsonDocument::Compact);
}

} // namespace sim
