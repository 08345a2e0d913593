#include "PhoneRoleClient.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {

namespace RoleEndpoints {
const QString challenge = u"/api/phone/challenge"_s;
const QString session = u"/api/phone/session"_s;
} // namespace RoleEndpoints

QByteArray roleSha256Hex(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Overwritten before release, like every other copy of a credential.
void wipeBytes(QByteArray &bytes) {
    bytes.fill('\0');
    bytes.clear();
}

bool roleFromSessionText(const QString &text, PhoneRole *role) {
    if (text == u"agent"_s)
        *role = PhoneRole::Agent;
    else if (text == u"team_lead"_s)
        *role = PhoneRole::TeamLead;
    else if (text == u"supervisor"_s)
        *role = PhoneRole::Supervisor;
    else
        return false;
    return true;
}

} // namespace

PhoneRoleClient::PhoneRoleClient(std::shared_ptr<SecretStore> store, const QUrl &baseUrl, RetryTiming timing,
                                 QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_store(std::move(store)), m_timing(timing),
      m_features(new RoleFeatures(this)) {
    qRegisterMetaType<PhoneAgent>();
    qRegisterMetaType<QList<PhoneAgent>>();
    qRegisterMetaType<PlatformError>();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &PhoneRoleClient::startDetectionAttempt);
    m_secretReadTimer.setSingleShot(true);
    connect(&m_secretReadTimer, &QTimer::timeout, this, [this] {
        // The late result finds the generation moved and is dropped; so are the replies of
        // requests sent meanwhile, whose callers are answered here.
        ++m_generation;
        cancelInFlightOperations();
        failDetection(ErrorKind::Storage, u"line secret is unavailable"_s);
    });
    NetworkTeardown::endWithApplication(m_network, this);
}

PhoneRoleClient::PhoneRoleClient(std::shared_ptr<SecretStore> store, const QUrl &baseUrl, QObject *parent)
    : PhoneRoleClient(std::move(store), baseUrl, RetryTiming(), parent) {
}

PhoneRoleClient::~PhoneRoleClient() {
    ++m_generation;
    m_retryTimer.stop();
    m_secretReadTimer.stop();
    PlatformPipeline::abandonAll(m_network, this);
    wipeBytes(m_derivedKey);
    wipeBytes(m_sessionToken);
}

QString PhoneRoleClient::roleText(PhoneRole role) {
    switch (role) {
    case PhoneRole::TeamLead:
        return u"team_lead"_s;
    case PhoneRole::Supervisor:
        return u"supervisor"_s;
    case PhoneRole::Agent:
        break;
    }
    return u"agent"_s;
}

QString PhoneRoleClient::role() const {
    return roleText(m_role);
}

void PhoneRoleClient::setSslConfiguration(const QSslConfiguration &configuration) {
    m_tls = PlatformPipeline::verifying(configuration);
}

bool PhoneRoleClient::urlAllowed() const {
    return PlatformUrl::isAllowed(m_baseUrl);
}

QNetworkRequest PhoneRoleClient::endpointRequest(const QString &path) const {
    return QNetworkRequest(PlatformPipeline::endpointUrl(m_baseUrl, path));
}

void PhoneRoleClient::request(QNetworkRequest request, const QByteArray &verb, const QByteArray &body,
                              ReplyCallback callback) {
    if (!urlAllowed()) {
        fail(ErrorKind::Network, u"refusing to use an insecure console connection"_s);
        callback(PlatformReplyData());
        return;
    }
    request.setRawHeader("Accept", "application/json");
    if (verb != "GET")
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply *reply = PlatformPipeline::send(m_network, request, verb, body, m_tls);
    const quint64 generation = m_generation;
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, callback = std::move(callback)] {
        reply->deleteLater();
        if (generation != m_generation)
            return;
        callback(PlatformPipeline::read(reply));
    });
}

void PhoneRoleClient::post(QNetworkRequest request, const QJsonObject &object, const QByteArray &idempotencyKey,
                           ReplyCallback callback) {
    if (!idempotencyKey.isEmpty())
        request.setRawHeader("Idempotency-Key", idempotencyKey);
    this->request(std::move(request), "POST", QJsonDocument(object).toJson(QJsonDocument::Compact),
                  std::move(callback));
}

void PhoneRoleClient::fail(ErrorKind kind, const QString &message) {
    if (message != m_error) {
        m_error = message;
        emit errorChanged();
    }
    emit errorOccurred(PlatformError{kind, message, false});
}

void PhoneRoleClient::abandonRequests() {
    ++m_generation;
    m_retryTimer.stop();
    m_waitingForSecret = false;
    m_secretReadTimer.stop();
    // The generation moved first: the handlers of the aborted replies see it and do nothing.
    const QList<QNetworkReply *> replies = m_network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies)
        if (reply->isRunning())
            reply->abort();
    cancelInFlightOperations();
}

void PhoneRoleClient::detectRole(const QString &user, const QString &secretKey) {
    const bool changed = user != m_user || secretKey != m_secretKey;
    abandonRequests();
    m_retryCount = 0;
    m_user = user;
    m_secretKey = secretKey;
    wipeBytes(m_derivedKey);
    if (changed) {
        applyRole(PhoneRole::Agent, {});
        clearSession();
        m_supervisionKeyAgent.clear();
        m_supervisionKey.clear();
    } else if (m_user != m_roleUser) {
        applyRole(PhoneRole::Agent, {});
    }
    // The attempt under way gives way to a new one without a word in between: a client waiting
    // for the session (opening()) that heard "not detecting" went on without one.
    const bool wasDetecting = m_detecting;
    m_detecting = false;
    startDetectionAttempt();
    if (wasDetecting && !m_detecting)
        emit detectingChanged();
}

void PhoneRoleClient::renewSession() {
    clearSession();
    startDetectionAttempt();
}

void PhoneRoleClient::endSession() {
    abandonRequests();
    m_retryCount = 0;
    m_user.clear();
    m_secretKey.clear();
    wipeBytes(m_derivedKey);
    m_supervisionKeyAgent.clear();
    m_supervisionKey.clear();
    if (m_detecting) {
        m_detecting = false;
        emit detectingChanged();
    }
    clearSession();
}

void PhoneRoleClient::startDetectionAttempt() {
    m_waitingForSecret = false;
    if (m_user.isEmpty() || m_secretKey.isEmpty() || m_detecting)
        return;
    if (!m_store) {
        failDetection(ErrorKind::Storage, u"line secret is unavailable"_s);
        return;
    }
    m_detecting = true;
    emit detectingChanged();
    ++m_generation;
    cancelInFlightOperations();
    const quint64 generation = m_generation;
    const QPointer<PhoneRoleClient> self = this;
    // The handler holds the store, so a read outlives the client harmlessly.
    std::shared_ptr<SecretStore> store = m_store;
    store->read(m_secretKey, [self, store, generation](SecretResult result) {
        if (!self || self->m_generation != generation) {
            wipeBytes(result.data);
            return;
        }
        self->onSecretRead(result);
        wipeBytes(result.data);
    });
    m_secretReadTimer.start(m_secretReadTimeoutMs);
}

void PhoneRoleClient::onSecretRead(const SecretResult &result) {
    m_secretReadTimer.stop();
    if (!result.ok) {
        failDetection(ErrorKind::Storage, u"line secret is unavailable"_s);
        return;
    }
    if (result.data.startsWith("ha1:")) {
        failDetection(ErrorKind::Auth, u"the stored line secret cannot prove the console role"_s);
        return;
    }
    QByteArray password = result.data.startsWith("pw:") ? result.data.mid(3) : result.data;
    m_derivedKey = roleSha256Hex(m_user.toUtf8() + ':' + QByteArray(kRoleRealm) + ':' + password);
    wipeBytes(password);
    postChallenge();
}

void PhoneRoleClient::postChallenge() {
    if (m_derivedKey.isEmpty())
        return;
    post(endpointRequest(RoleEndpoints::challenge), QJsonObject{{u"user"_s, m_user}}, {},
         [this](const PlatformReplyData &reply) {
             static const QRegularExpression nonceForm(u"^[0-9a-f]{32,64}$"_s);
             if (reply.status == 200 && reply.ok) {
                 const QString nonce = reply.body.value(u"nonce"_s).toString().toLower();
                 if (nonceForm.match(nonce).hasMatch()) {
                     postSession(nonce.toUtf8());
                     return;
                 }
                 failDetection(ErrorKind::Protocol, u"console did not issue a role challenge"_s);
                 return;
             }
             failDetection(reply.failureKind(), u"console did not issue a role challenge"_s);
         });
}

void PhoneRoleClient::postSession(const QByteArray &nonce) {
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    const QByteArray cnonce = random.toHex();
    QByteArray response = roleSha256Hex(m_derivedKey + ':' + nonce + ':' + cnonce);
    wipeBytes(m_derivedKey);
    const QJsonObject body{{u"user"_s, m_user},
                           {u"cnonce"_s, QString::fromLatin1(cnonce)},
                           {u"response"_s, QString::fromLatin1(response)}};
    wipeBytes(response);
    post(endpointRequest(RoleEndpoints::session), body, {}, [this](const PlatformReplyData &reply) {
        if (reply.status == 401) {
            failDetection(ErrorKind::Auth, u"console rejected the line sign-in"_s);
            return;
        }
        if (reply.status == 200 && reply.ok) {
            PhoneRole role = PhoneRole::Agent;
            const QJsonObject features = reply.body.value(u"features"_s).toObject();
            const PhoneRoleFeaturesData granted{features.value(u"listen"_s).toBool(false),
                                                features.value(u"whisper"_s).toBool(false),
                                                features.value(u"barge"_s).toBool(false),
                                                features.value(u"agentPanel"_s).toBool(false)};
            const QByteArray token = reply.body.value(u"token"_s).toString().toUtf8();
            if (roleFromSessionText(reply.body.value(u"role"_s).toString(), &role) && !token.isEmpty()) {
                finishDetection(role, granted, token);
                return;
            }
            failDetection(ErrorKind::Protocol, u"console did not confirm the line role"_s);
            return;
        }
        failDetection(reply.failureKind(), u"console did not confirm the line role"_s);
    });
}

void PhoneRoleClient::finishDetection(PhoneRole role, const PhoneRoleFeaturesData &features, const QByteArray &token) {
    // The session is in place before anyone learns the detection ended: a client waiting for
    // the end reads the token, not the empty one of a failure.
    const bool newSession = token != m_sessionToken;
    if (newSession) {
        wipeBytes(m_sessionToken);
        m_sessionToken = token;
    }
    m_detecting = false;
    emit detectingChanged();
    applyRole(role, features);
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit errorChanged();
    }
    m_roleUser = m_user;
    writeCache();
    if (newSession)
        emit sessionChanged();
}

void PhoneRoleClient::failDetection(ErrorKind kind, const QString &message) {
    m_secretReadTimer.stop();
    m_detecting = false;
    // The next attempt is set before anyone hears of the end: a client waiting for a session
    // reads from it whether one is still on its way.
    scheduleDetectionRetry();
    m_waitingForSecret = kind == ErrorKind::Storage && m_retryTimer.isActive();
    m_retryMayOpen = kind != ErrorKind::Auth && kind != ErrorKind::Validation;
    emit detectingChanged();
    applyRole(PhoneRole::Agent, {});
    clearSession();
    fail(kind, message);
}

bool PhoneRoleClient::opening() const {
    if (!m_sessionToken.isEmpty() || m_user.isEmpty())
        return false;
    if (m_detecting || m_waitingForSecret)
        return true;
    // A console slow to answer the first proof after sign-in is usually there for the next,
    // seconds later: a number dialled in between waits for it rather than being reported as
    // a platform out of reach. A retry further off (an outage backed off) is not waited for.
    return m_retryMayOpen && m_retryTimer.isActive() && m_retryTimer.remainingTime() <= RetrySoonMs;
}

void PhoneRoleClient::scheduleDetectionRetry() {
    const int shift = std::min(m_retryCount, 20);
    const qint64 delay = std::min(m_timing.initial << shift, m_timing.maximum);
    ++m_retryCount;
    if (delay > 0)
        m_retryTimer.start(int(std::min<qint64>(delay, std::numeric_limits<int>::max())));
}

void PhoneRoleClient::applyRole(PhoneRole role, const PhoneRoleFeaturesData &features) {
    if (role != m_role) {
        m_role = role;
        m_features->set(features);
        emit roleChanged();
        return;
    }
    m_features->set(features);
}

void PhoneRoleClient::clearSession() {
    if (m_sessionToken.isEmpty())
        return;
    wipeBytes(m_sessionToken);
    emit sessionChanged();
}

} // namespace quillet::platform
