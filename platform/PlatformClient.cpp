#include "PlatformClient.h"
#include "PlatformLog.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {
namespace PortalEndpoints {
const QString login = u"/api/v1/auth/login"_s;
const QString totp = u"/api/v1/auth/totp"_s;
const QString refresh = u"/api/v1/auth/refresh"_s;
const QString logout = u"/api/v1/auth/logout"_s;
} // namespace PortalEndpoints

const QString PortalUnreachable = u"cannot reach the portal"_s;

void wipePortalBytes(QByteArray &bytes) {
    bytes.fill('\0');
    bytes.clear();
}
} // namespace

void PlatformClient::StoreQueue::next() {
    busy = false;
    if (ops.empty())
        return;
    std::function<void()> op = std::move(ops.front());
    ops.pop_front();
    busy = true;
    op();
}

PlatformClient::PlatformClient(std::shared_ptr<SecretStore> store, const QUrl &baseUrl, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_baseUrl(baseUrl) {
    qRegisterMetaType<PlatformError>();
    qRegisterMetaType<PlatformClient::State>();
    qRegisterMetaType<QList<PlatformNumber>>();
    qRegisterMetaType<QList<PlatformLine>>();
    qRegisterMetaType<PlatformBalance>();
    NetworkTeardown::endWithApplication(m_network, this);
}

PlatformClient::~PlatformClient() {
    // Waiting renewals are dropped uncalled; replies still out are cut from this client.
    m_refreshWaiters.clear();
    ++m_generation;
    PlatformPipeline::abandonAll(m_network, this);
    wipePortalBytes(m_accessToken);
    wipePortalBytes(m_refreshToken);
    wipePortalBytes(m_pendingChallenge);
}

void PlatformClient::setSslConfiguration(const QSslConfiguration &configuration) {
    m_tls = PlatformPipeline::verifying(configuration);
}

void PlatformClient::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PlatformClient::fail(ErrorKind kind, const QString &message, bool signInRequired) {
    emit errorOccurred(PlatformError{kind, message, signInRequired});
}

void PlatformClient::clearSession(bool removeStored) {
    wipePortalBytes(m_accessToken);
    wipePortalBytes(m_refreshToken);
    wipePortalBytes(m_pendingChallenge);
    m_persisted = false;
    if (removeStored)
        removeStoredToken();
    setState(State::LoggedOut);
}

void PlatformClient::invalidate() {
    ++m_generation;
    if (!m_refreshing)
        return;
    m_refreshing = false;
    const QList<std::function<void(bool)>> waiters = std::exchange(m_refreshWaiters, {});
    for (const auto &waiter : waiters)
        waiter(false);
}

bool PlatformClient::urlAllowed() const {
    return PlatformUrl::isAllowed(m_baseUrl);
}

bool PlatformClient::tokensFrom(const QJsonObject &object, Tokens *tokens) {
    tokens->accessToken = object.value(u"access_token"_s).toString().toUtf8();
    tokens->refreshToken = object.value(u"refresh_token"_s).toString().toUtf8();
    return !tokens->accessToken.isEmpty() && !tokens->refreshToken.isEmpty();
}

bool PlatformClient::unreachable(int networkError) {
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

void PlatformClient::storeEnqueue(std::function<void()> op) {
    m_storeQueue->ops.push_back(std::move(op));
    if (!m_storeQueue->busy)
        m_storeQueue->next();
}

void PlatformClient::removeStoredToken() {
    const std::shared_ptr<SecretStore> store = m_store;
    const std::shared_ptr<StoreQueue> queue = m_storeQueue;
    const QPointer<PlatformClient> self = this;
    storeEnqueue([store, queue, self] {
        store->remove(QLatin1String(kRefreshTokenKey), [queue, self](SecretResult result) {
            NextOnExit moveOn{queue};
            if (self && !result.ok && !result.notFound)
                self->fail(ErrorKind::Storage, u"could not remove the stored session from the OS keychain"_s);
        });
    });
}

// ---- request pipeline ----

PlatformClient::ReplyCallback PlatformClient::live(ReplyCallback callback) {
    const QPointer<PlatformClient> self = this;
    const quint64 generation = m_generation;
    return [self, generation, callback = std::move(callback)](const PlatformReplyData &reply) {
        if (!self || self->m_generation != generation)
            return;
        callback(reply);
    };
}

void PlatformClient::post(const QString &path, const QJsonObject &body, ReplyCallback callback) {
    QNetworkRequest request(PlatformPipeline::endpointUrl(m_baseUrl, path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("Accept", "application/json");
    send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(callback));
}

void PlatformClient::get(const QString &path, bool withBearer, ReplyCallback callback) {
    QNetworkRequest request(PlatformPipeline::endpointUrl(m_baseUrl, path));
    request.setRawHeader("Accept", "application/json");
    if (withBearer)
        request.setRawHeader("Authorization", "Bearer " + m_accessToken);
    send(request, "GET", {}, std::move(callback));
}

void PlatformClient::send(QNetworkRequest request, const QByteArray &method, const QByteArray &body,
                          ReplyCallback callback) {
    const QString path = request.url().path(QUrl::FullyDecoded);
    ReplyCallback wrapped = live(std::move(callback));
    if (method != "GET")
        request.setRawHeader("Idempotency-Key", QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8());
    QNetworkReply *reply = PlatformPipeline::send(m_network, request, method, body, m_tls);
    connect(reply, &QNetworkReply::finished, this, [reply, method, path, wrapped = std::move(wrapped)] {
        reply->deleteLater();
        const PlatformReplyData data = PlatformPipeline::read(reply);
        logRequest(QString::fromLatin1(method), path, data.status);
        wrapped(data);
    });
}

// ---- sign-in, renewal, sign-out ----

void PlatformClient::login(const QString &userName, const QString &password) {
    if (!urlAllowed()) {
        fail(ErrorKind::Network, u"refusing to send credentials over an insecure connection"_s);
        return;
    }
    invalidate();
    clearSession(false);
    post(PortalEndpoints::login, QJsonObject{{u"password"_s, password}, {u"username"_s, userName}},
         [this](const PlatformReplyData &reply) { onLoginReply(reply); });
}

void PlatformClient::onLoginReply(const PlatformReplyData &reply) {
    if (reply.status == 0) {
        fail(ErrorKind::Network, PortalUnreachable);
        return;
    }
    if (reply.status == 200 && reply.ok) {
        const QJsonValue challenge = reply.body.value(u"challenge"_s);
        if (reply.body.value(u"status"_s).toString() == u"totp_required"_s && challenge.isString() &&
            !challenge.toString().isEmpty()) {
            m_pendingChallenge = challenge.toString().toUtf8();
            setState(State::PendingTotp);
            return;
        }
        Tokens tokens;
        if (tokensFrom(reply.body, &tokens)) {
            completeAuth(tokens, {});
            return;
        }
        fail(ErrorKind::Protocol, u"unexpected login response"_s);
        return;
    }
    if (reply.status == 400 || reply.status == 401 || reply.status == 403) {
        fail(ErrorKind::Auth, u"invalid username or password"_s);
        return;
    }
    fail(ErrorKind::Server, u"portal error during login"_s);
}

void PlatformClient::submitTotp(const QString &code) {
    if (m_state != State::PendingTotp || m_pendingChallenge.isEmpty()) {
        fail(ErrorKind::Auth, u"no sign-in is waiting for a code"_s);
        return;
    }
    static const QRegularExpression sixDigits(u"^[0-9]{6}$"_s);
    if (!sixDigits.match(code).hasMatch()) {
        fail(ErrorKind::Validation, u"the code must be 6 digits"_s);
        return;
    }
    post(PortalEndpoints::totp,
         QJsonObject{{u"challenge"_s, QString::fromUtf8(m_pendingChallenge)}, {u"code"_s, code}},
         [this](const PlatformReplyData &reply) { onTotpReply(reply); });
}

void PlatformClient::onTotpReply(const PlatformReplyData &reply) {
    if (reply.status == 0 && unreachable(reply.networkError)) {
        fail(ErrorKind::Network, PortalUnreachable);
        return;
    }
    if (reply.status == 0) {
        clearSession(false);
        fail(ErrorKind::Network, u"connection lost while verifying the code; sign in again"_s, true);
        return;
    }
    if (reply.status == 200) {
        Tokens tokens;
        if (reply.ok && tokensFrom(reply.body, &tokens)) {
            completeAuth(tokens, {});
            return;
        }
        clearSession(false);
        fail(ErrorKind::Protocol, u"unexpected response; sign in again"_s, true);
        return;
    }
    if (reply.status == 410 || (reply.ok && reply.body.value(u"error"_s).toString() == u"challenge_expired"_s)) {
        clearSession(false);
        fail(ErrorKind::Auth, u"the sign-in expired; sign in again"_s, true);
        return;
    }
    if (reply.status == 400 || reply.status == 401 || reply.status == 403 || reply.status == 422) {
        fail(ErrorKind::Validation, u"invalid code"_s);
        return;
    }
    fail(ErrorKind::Server, u"portal error while verifying the code"_s);
}

void PlatformClient::completeAuth(const Tokens &tokens, std::function<void()> then) {
    m_accessToken = tokens.accessToken;
    m_refreshToken = tokens.refreshToken;
    wipePortalBytes(m_pendingChallenge);
    const std::shared_ptr<SecretStore> store = m_store;
    const std::shared_ptr<StoreQueue> queue = m_storeQueue;
    const QPointer<PlatformClient> self = this;
    const quint64 generation = m_generation;
    const QByteArray refreshToken = tokens.refreshToken;
    // Runs in its turn even when the session was abandoned meanwhile, so that a removal queued
    // later still removes what it wrote.
    storeEnqueue([store, queue, self, generation, refreshToken, then = std::move(then)] {
        store->write(QLatin1String(kRefreshTokenKey), refreshToken, [queue, self, generation, then](SecretResult result) {
            NextOnExit moveOn{queue};
            if (!self || self->m_generation != generation)
                return;
            self->m_persisted = result.ok;
            self->setState(State::Authenticated);
            if (!result.ok) {
                self->removeStoredToken();
                self->fail(ErrorKind::Storage, u"could not save the session in the OS keychain; sign in again next time"_s);
            }
            if (then)
                then();
        });
    });
}

void PlatformClient::refresh(std::function<void(bool)> callback) {
    if (!urlAllowed()) {
        fail(ErrorKind::Network, u"refusing to send a session token over an insecure connection"_s);
        if (callback)
            callback(false);
        return;
    }
    m_refreshWaiters.append(std::move(callback));
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (!m_refreshToken.isEmpty()) {
        startRefreshWith(m_refreshToken);
        return;
    }
    const std::shared_ptr<SecretStore> store = m_store;
    const std::shared_ptr<StoreQueue> queue = m_storeQueue;
    const QPointer<PlatformClient> self = this;
    const quint64 generation = m_generation;
    storeEnqueue([store, queue, self, generation] {
        store->read(QLatin1String(kRefreshTokenKey), [queue, self, generation](SecretResult result) {
            NextOnExit moveOn{queue};
            if (!self || self->m_generation != generation) {
                wipePortalBytes(result.data);
                return;
            }
            if (result.ok && !result.data.isEmpty()) {
                self->startRefreshWith(result.data);
                wipePortalBytes(result.data);
                return;
            }
            if (!result.notFound)
                self->fail(ErrorKind::Storage, u"could not read the session from the OS keychain"_s);
            self->finishRefresh(false);
        });
    });
}

void PlatformClient::restoreSession() {
    refresh([](bool) {});
}

void PlatformClient::startRefreshWith(const QByteArray &refreshToken) {
    m_refreshToken = refreshToken;
    post(PortalEndpoints::refresh, QJsonObject{{u"refresh_token"_s, QString::fromUtf8(refreshToken)}},
         [this](const PlatformReplyData &reply) { onRefreshReply(reply); });
}

void PlatformClient::onRefreshReply(const PlatformReplyData &reply) {
    const QString outcomeUnknown = u"session refresh outcome unknown; sign in again"_s;
    Tokens tokens;
    if (reply.status == 200 && reply.ok && tokensFrom(reply.body, &tokens)) {
        completeAuth(tokens, [this] { finishRefresh(true); });
        return;
    }
    if (reply.status == 400 || reply.status == 401 || reply.status == 403) {
        clearSession(true);
        fail(ErrorKind::Auth, u"session expired; sign in again"_s, true);
    } else if (reply.status == 0 && unreachable(reply.networkError)) {
        fail(ErrorKind::Network, PortalUnreachable);
    } else if (reply.status == 0) {
        clearSession(true);
        fail(ErrorKind::Network, outcomeUnknown, true);
    } else if (reply.status == 200) {
        clearSession(true);
        fail(ErrorKind::Protocol, outcomeUnknown, true);
    } else {
        fail(ErrorKind::Server, u"portal error while refreshing the session"_s);
    }
    finishRefresh(false);
}

void PlatformClient::finishRefresh(bool result) {
    m_refreshing = false;
    const QList<std::function<void(bool)>> waiters = std::exchange(m_refreshWaiters, {});
    for (const auto &waiter : waiters)
        if (waiter)
            waiter(result);
}

void PlatformClient::logout() {
    invalidate();
    if (m_state == State::Authenticated && urlAllowed() && !m_accessToken.isEmpty()) {
        QNetworkRequest request(PlatformPipeline::endpointUrl(m_baseUrl, PortalEndpoints::logout));
        request.setRawHeader("Authorization", "Bearer " + m_accessToken);
        // The portal's answer changes nothing: the session ends here in any case.
        send(request, "POST", "{}", [](const PlatformReplyData &) {});
    }
    clearSession(true);
}

} // namespace quillet::platform
