#include "OIDCModel.h"

#include "OAuthHttpServerReplyHandler.h"
#include "model/core/CoreModel.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(OIDCModel)

namespace {
constexpr const char *AppSection = "app";
constexpr const char *DefaultScope = "offline_access";

// The translated text of an id, or the English text when no catalogue has it.
QString text(const char *id, const char *english) {
    const QString translated = qtTrId(id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}


QString fromSdk(const std::string &s) {
    return Utils::coreStringToAppString(s);
}

std::string toSdk(const QString &s) {
    return Utils::appStringToCoreString(s);
}
} // namespace

OIDCModel::OIDCModel(const std::shared_ptr<tavrel::AuthInfo> &authInfo, QObject *parent)
    : QObject(parent), m_authInfo(authInfo) {
    const auto core = CoreModel::instanceCore();
    const auto config = core ? core->getConfig() : nullptr;
    const int port = config ? config->getInt(AppSection, PortKey, 0) : 0;
    qDebug().noquote() << u"OIDC Redirect URI Port set to ["_s << port << u"]"_s;

    m_replyHandler = new OAuthHttpServerReplyHandler(quint16(std::clamp(port, 0, 65535)), this);
    if (!m_replyHandler->isListening()) {
        qWarning().noquote() << log().arg(u"OAuthHttpServerReplyHandler is not listening on port"_s) << port;
        // Nobody listens yet: the SDK's request is given up here rather than left pending.
        abortAuthentication();
        emit requestFailed(text("oidc_authentication_not_listening_error", "OAuthHttpServerReplyHandler is not listening"));
        emit finished();
        return;
    }

    const QUrl server(m_authInfo ? fromSdk(m_authInfo->getAuthorizationServer()) : QString());
    m_oidc.setReplyHandler(m_replyHandler);
    m_oidc.setAuthorizationUrl(server);
    m_oidc.setNetworkAccessManager(new QNetworkAccessManager(&m_oidc));
    m_useIdToken = config && config->getBool(AppSection, UseIdTokenKey, false);
    m_issuer = QUrl(config ? fromSdk(config->getString(AppSection, IssuerKey, "")) : QString());

    const QUrlQuery query(server);
    QString clientId =
        config ? fromSdk(config->getString(AppSection, ClientIdKey, toSdk(QCoreApplication::applicationName())))
               : QCoreApplication::applicationName();
    if (query.hasQueryItem(u"client_id"_s))
        clientId = query.queryItemValue(u"client_id"_s, QUrl::FullyDecoded);
    m_oidc.setClientIdentifier(clientId);
    if (m_authInfo)
        m_authInfo->setClientId(clientId.toStdString());
    qInfo().noquote() << u"OIDC Client ID set to ["_s + clientId + u"]"_s;

    if (core) {
        const std::string id = clientId.toStdString();
        for (const auto &info : core->getAuthInfoList()) {
            if (info && info->getClientId() == id) {
                qInfo().noquote() << u"AuthInfo found for client id ["_s + clientId + u"]"_s;
                qInfo().noquote() << u"client secret found for client id ["_s + clientId + u"]"_s;
                m_oidc.setClientIdentifierSharedKey(QString::fromUtf8(info->getClientSecret()));
                break;
            }
        }
    }

    QSet<QByteArray> scopes;
    if (query.hasQueryItem(u"scope"_s)) {
        const QString scope = query.queryItemValue(u"scope"_s, QUrl::FullyDecoded);
        for (const QString &part : scope.split(u' ', Qt::KeepEmptyParts))
            scopes.insert(part.toUtf8());
    }
    if (scopes.isEmpty()) {
        scopes.insert(DefaultScope);
        qDebug().noquote() << u"No scope found in authorization URL, using default scope ["_s << DefaultScope << u"]"_s;
    }
    QStringList scopeList;
    for (const QByteArray &s : std::as_const(scopes))
        scopeList << QString::fromUtf8(s);
    scopeList.sort();
    // Qt 6.4 takes the scope as one space-separated text.
    m_oidc.setScope(scopeList.join(u' '));

    m_timer.setInterval(TimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &OIDCModel::onTimeout);
    connect(m_oidc.networkAccessManager(), &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                qInfo().noquote() << u"authenticationRequired  url ["_s + reply->url().toString(QUrl::RemoveQuery) + u"]"_s;
                // The client secret goes only to the token endpoint the configured issuer named.
                const bool tokenEndpoint = m_tokenEndpoint.isValid() &&
                                           reply->url().adjusted(QUrl::RemoveQuery) == m_tokenEndpoint.adjusted(QUrl::RemoveQuery);
                if (!m_oidc.clientIdentifierSharedKey().isEmpty() && tokenEndpoint) {
                    authenticator->setUser(m_oidc.clientIdentifier());
                    authenticator->setPassword(m_oidc.clientIdentifierSharedKey());
                } else {
                    qWarning().noquote()
                        << log().arg(u"client secret not found for client id ["_s + m_oidc.clientIdentifier() + u"]"_s);
                }
            });
    // Qt 6.4's flow drops a failed token request without a signal: the flow would wait for the
    // time-out with the SDK's request pending. A failed reply of the token endpoint ends it.
    connect(m_oidc.networkAccessManager(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
        if (m_ended || !reply || reply->error() == QNetworkReply::NoError || !m_tokenEndpoint.isValid())
            return;
        if (reply->url().adjusted(QUrl::RemoveQuery) != m_tokenEndpoint.adjusted(QUrl::RemoveQuery))
            return;
        qWarning().noquote() << log().arg(u"Token request failed: %1"_s.arg(reply->errorString()));
        const bool network = reply->error() < QNetworkReply::ContentAccessDenied;
        onFlowError(network ? QAbstractOAuth::Error::NetworkError : QAbstractOAuth::Error::ServerError);
    });
    // An error the provider sends back through the browser (access denied, for instance).
    connect(&m_oidc, &QAbstractOAuth2::error, this, [this](const QString &error, const QString &, const QUrl &) {
        if (m_ended)
            return;
        qWarning().noquote() << log().arg(u"Authorization refused by the provider: %1"_s.arg(error));
        onFlowError(QAbstractOAuth::Error::ServerError);
    });
    connect(&m_oidc, &QAbstractOAuth::statusChanged, this, &OIDCModel::onStatusChanged);
    connect(&m_oidc, &QAbstractOAuth::requestFailed, this, &OIDCModel::onFlowError);
    connect(&m_oidc, &QAbstractOAuth::authorizeWithBrowser, this, &OIDCModel::onBrowser);
    m_timer.start();
    emit timeoutTimerStarted();
    connect(&m_oidc, &QAbstractOAuth::finished, this, [](QNetworkReply *reply) {
        if (!reply)
            return;
        connect(reply, &QNetworkReply::errorOccurred, reply,
                [reply](QNetworkReply::NetworkError) { qDebug().noquote() << reply->errorString(); });
    });
    connect(this, &OIDCModel::authenticated, this, &OIDCModel::setBearers);
    m_oidc.setModifyParametersFunction(
        [this](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) { modifyParameters(stage, parameters); });
    // A flow that ended leaves no request running: an answer could no longer be used, and a
    // connection still open when the manager goes is torn down on Qt's network thread later, if
    // ever (at exit, never), with its TLS state.
    connect(this, &OIDCModel::finished, this, [this] {
        m_ended = true;
        for (QNetworkReply *reply : m_oidc.networkAccessManager()->findChildren<QNetworkReply *>())
            if (reply->isRunning())
                reply->abort();
    });
    connect(this, &OIDCModel::finished, this, &QObject::deleteLater);

    if (!isAllowedServer(server, m_issuer)) {
        // Queued, so that the creator, connected by then, hears it and ends the flow.
        QMetaObject::invokeMethod(
            this,
            [this, server] {
                refuse(u"Refusing authorization server that is not the configured https issuer: "_s +
                           server.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
                       text("oidc_authentication_server_refused_error", "Authorization server refused"));
            },
            Qt::QueuedConnection);
        return;
    }

    QUrl discovery = server;
    discovery.setPath(server.path(QUrl::FullyDecoded) + u"/.well-known/openid-configuration"_s, QUrl::DecodedMode);
    QNetworkReply *reply = m_oidc.networkAccessManager()->get(QNetworkRequest(discovery));
    connect(reply, &QNetworkReply::finished, this, &OIDCModel::openIdConfigReceived);
}

OIDCModel::~OIDCModel() {
    m_codeVerifier.fill('\0');
}

bool OIDCModel::isAllowedServer(const QUrl &server, const QUrl &issuer) {
    if (!isOnIssuerOrigin(server, issuer))
        return false;
    auto trimmedPath = [](const QUrl &url) {
        QString path = url.path(QUrl::FullyDecoded);
        while (path.endsWith(u'/'))
            path.chop(1);
        return path;
    };
    return trimmedPath(server) == trimmedPath(issuer);
}

bool OIDCModel::isOnIssuerOrigin(const QUrl &url, const QUrl &issuer) {
    if (!url.isValid() || !issuer.isValid() || url.scheme() != u"https"_s || issuer.scheme() != u"https"_s)
        return false;
    if (!url.userInfo().isEmpty() || url.host().isEmpty())
        return false;
    return url.host().compare(issuer.host(), Qt::CaseInsensitive) == 0 && url.port(443) == issuer.port(443);
}

void OIDCModel::openIdConfigReceived() {
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || m_ended)
        return;
    reply->deleteLater();
    const QByteArray body = reply->readAll();
    // The document's size only: reply bodies stay out of the log.
    qDebug().noquote() << log().arg(u"Reply :"_s) << body.size() << u"bytes"_s;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isNull()) {
        qWarning().noquote() << log().arg(u"Reply is empty"_s);
        stopTimeoutTimer();
        abortAuthentication();
        emit requestFailed(text("oidc_authentication_empty_reply_error", "OIDC reply is empty !"));
        emit finished();
        return;
    }
    const QVariantMap map = document.object().toVariantMap();
    if (!map.contains(u"authorization_endpoint"_s)) {
        refuse(u"No authorization endpoint found in OpenID configuration"_s,
               text("oidc_authentication_no_auth_found_in_config_error", "No authorization endpoint found in OpenID configuration"));
        return;
    }
    const QUrl authorization(map.value(u"authorization_endpoint"_s).toString());
    if (!map.contains(u"token_endpoint"_s)) {
        refuse(u"No token endpoint found in OpenID configuration"_s,
               text("oidc_authentication_no_token_found_in_config_error", "No token endpoint found in OpenID configuration"));
        return;
    }
    const QUrl token(map.value(u"token_endpoint"_s).toString());
    // The browser and the client secret go only to the configured issuer's own endpoints.
    if (!isOnIssuerOrigin(authorization, m_issuer) || !isOnIssuerOrigin(token, m_issuer)) {
        refuse(u"Refusing OpenID endpoints outside the configured https issuer"_s,
               text("oidc_authentication_server_refused_error", "Authorization server refused"));
        return;
    }
    m_oidc.setAuthorizationUrl(authorization);
    m_oidc.setAccessTokenUrl(token);
    m_tokenEndpoint = token;
    if (m_authInfo)
        m_authInfo->setTokenEndpointUri(toSdk(token.toString()));
    // PKCE: the challenge goes with the authorization request, the verifier with the token one.
    QByteArray random(32, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(random.data()),
                                         reinterpret_cast<quint32 *>(random.data() + random.size()));
    m_codeVerifier = random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    random.fill('\0');
    m_oidc.grant();
}

void OIDCModel::modifyParameters(QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
    if (!parameters)
        return;
    parameters->replace(u"application_type"_s, u"native"_s);
    switch (stage) {
    case QAbstractOAuth::Stage::RequestingTemporaryCredentials:
        emit statusChanged(text("oidc_authentication_request_temporary_credentials_message", "Requesting temporary credentials"));
        break;
    case QAbstractOAuth::Stage::RequestingAuthorization:
        if (!m_codeVerifier.isEmpty()) {
            const QByteArray challenge = QCryptographicHash::hash(m_codeVerifier, QCryptographicHash::Sha256)
                                             .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            parameters->replace(u"code_challenge"_s, QString::fromLatin1(challenge));
            parameters->replace(u"code_challenge_method"_s, u"S256"_s);
        }
        emit statusChanged(text("oidc_authentication_request_authorization_message", "Requesting authorization"));
        break;
    case QAbstractOAuth::Stage::RequestingAccessToken:
        if (!m_codeVerifier.isEmpty())
            parameters->replace(u"code_verifier"_s, QString::fromLatin1(m_codeVerifier));
        emit statusChanged(text("oidc_authentication_request_token_message", "Requesting access token"));
        break;
    case QAbstractOAuth::Stage::RefreshingAccessToken:
        emit statusChanged(text("oidc_authentication_refresh_token_message", "Refreshing access token"));
        break;
    }
}

void OIDCModel::onBrowser(const QUrl &url) {
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    // The query carries the state and the PKCE challenge: only the address is logged.
    qDebug().noquote() << u"Browser authentication url : "_s + url.toString(QUrl::RemoveQuery);
    emit statusChanged(text("oidc_authentication_request_auth_message", "Requesting authorization from browser"));
    m_timer.start();
    emit timeoutTimerStarted();
    QDesktopServices::openUrl(url);
}

void OIDCModel::onStatusChanged(QAbstractOAuth::Status status) {
    switch (status) {
    case QAbstractOAuth::Status::NotAuthenticated:
        stopTimeoutTimer();
        // Every end that did not grant gives the SDK's request up.
        abortAuthentication();
        emit statusChanged(text("oidc_authentication_not_authenticated_message", "Not authenticated"));
        emit finished();
        break;
    case QAbstractOAuth::Status::TemporaryCredentialsReceived:
        emit statusChanged(text("oidc_authentication_temporary_credentials_message", "Temporary credentials received"));
        break;
    case QAbstractOAuth::Status::Granted:
        stopTimeoutTimer();
        emit statusChanged(text("oidc_authentication_granted_message", "Authentication granted"));
        emit authenticated();
        break;
    case QAbstractOAuth::Status::RefreshingToken:
        emit statusChanged(text("oidc_authentication_refresh_message", "Refreshing token"));
        break;
    }
}

void OIDCModel::onFlowError(QAbstractOAuth::Error error) {
    stopTimeoutTimer();
    // Qt 6.4 does not register the error enumeration: its names are spelled out here.
    const char *name = "NoError";
    QString message;
    switch (error) {
    case QAbstractOAuth::Error::NetworkError:
        name = "NetworkError";
        message = text("oidc_authentication_network_error", "Network error");
        break;
    case QAbstractOAuth::Error::ServerError:
        name = "ServerError";
        message = text("oidc_authentication_server_error", "Server error");
        break;
    case QAbstractOAuth::Error::OAuthTokenNotFoundError:
        name = "OAuthTokenNotFoundError";
        message = text("oidc_authentication_token_not_found_error", "OAuth token not found");
        break;
    case QAbstractOAuth::Error::OAuthTokenSecretNotFoundError:
        name = "OAuthTokenSecretNotFoundError";
        message = text("oidc_authentication_token_secret_not_found_error", "OAuth token secret not found");
        break;
    case QAbstractOAuth::Error::OAuthCallbackNotVerified:
        name = "OAuthCallbackNotVerified";
        message = text("oidc_authentication_callback_not_verified_error", "OAuth callback not verified");
        break;
    default:
        name = "OtherError";
        break;
    }
    qWarning().noquote() << log().arg(u"RequestFailed:"_s) << name;
    abortAuthentication();
    if (!message.isEmpty())
        emit requestFailed(message);
    emit finished();
}

void OIDCModel::onTimeout() {
    qWarning().noquote() << log().arg(u"Timeout reached for OpenID connection."_s);
    m_timer.stop();
    closeListener();
    abortAuthentication();
    emit timeoutTimerStopped();
    emit statusChanged(text("oidc_authentication_timeout_message", "Timeout: Not authenticated"));
    emit finished();
}

void OIDCModel::forceTimeout() {
    qInfo().noquote() << log().arg(u"Force timeout for OpenID connection."_s);
    stopTimeoutTimer();
    closeListener();
    abortAuthentication();
    emit statusChanged(text("oidc_authentication_timeout_message", "Timeout: Not authenticated"));
    emit finished();
}

void OIDCModel::refuse(const QString &warning, const QString &error) {
    qWarning().noquote() << log().arg(warning);
    stopTimeoutTimer();
    closeListener();
    abortAuthentication();
    emit requestFailed(error);
    emit finished();
}

void OIDCModel::abortAuthentication() {
    if (m_aborted)
        return;
    m_aborted = true;
    if (const auto core = CoreModel::instanceCore(); core && m_authInfo)
        core->abortAuthentication(m_authInfo);
}

void OIDCModel::closeListener() {
    if (m_replyHandler)
        m_replyHandler->close();
}

QString OIDCModel::idToken() const {
    if (m_useIdToken) {
        const QString id = m_oidc.extraTokens().value(u"id_token"_s).toString();
        if (!id.isEmpty())
            return id;
    }
    return m_oidc.token();
}

bool OIDCModel::isTimerRunning() const {
    return m_timer.isActive();
}

int OIDCModel::getRemainingTimeBeforeTimeOut() const {
    // A coarse timer may report a little more than its interval right after it starts.
    return m_timer.isActive() ? std::clamp(m_timer.remainingTime(), 0, TimeoutMs) : 0;
}

void OIDCModel::stopTimeoutTimer() {
    m_timer.stop();
    emit timeoutTimerStopped();
}

void OIDCModel::setBearers() {
    const QDateTime expiration = m_oidc.expirationAt();
    const qint64 seconds = QDateTime::currentDateTimeUtc().secsTo(expiration);
    const int64_t expiry = expiration.isValid() ? expiration.toSecsSinceEpoch() : 0;
    qDebug().noquote() << u"Authenticated for "_s << seconds << u"s"_s;
    auto factory = tavrel::Factory::get();
    const auto access = factory->createBearerToken(toSdk(idToken()), expiry);
    if (m_authInfo)
        m_authInfo->setAccessToken(access);

    const QJsonObject claims = Utils::decodeJwtPayload(fromSdk(access->getToken()));
    QString username;
    if (claims.contains(u"sip_identity"_s)) {
        const QString value = claims.value(u"sip_identity"_s).toString();
        if (const auto address = factory->createAddress(toSdk(value))) {
            username = fromSdk(address->getUsername());
            qDebug().noquote() << u"OIDC: Extracted username ["_s + username + u"] from sip_identity ["_s + value + u"]"_s;
        } else {
            qWarning().noquote() << u"OIDC: Failed to parse sip_identity address ["_s + value + u"]"_s;
        }
    }
    if (username.isEmpty()) {
        QString claim = claims.value(u"preferred_username"_s).toString();
        if (claim.isEmpty())
            claim = claims.value(u"username"_s).toString();
        if (!claim.isEmpty()) {
            const qsizetype at = claim.indexOf(u'@');
            if (at >= 0) {
                username = claim.left(at);
                qDebug().noquote() << u"OIDC: Extracted user ["_s + username + u"] from ["_s + claim + u"]"_s;
            } else {
                username = claim;
                qDebug().noquote() << u"OIDC: Username (no domain) ["_s + username + u"]"_s;
            }
        }
    }
    if (username.isEmpty()) {
        qWarning().noquote() << u"OIDC: No username claim found in JWT payload. Available claims: "_s + claims.keys().join(u", "_s);
    } else if (m_authInfo) {
        m_authInfo->setUsername(toSdk(username));
    }

    const QString refresh = m_oidc.refreshToken();
    if (!refresh.isEmpty()) {
        if (m_authInfo)
            m_authInfo->setRefreshToken(factory->createBearerToken(toSdk(refresh), expiry));
    } else {
        qWarning().noquote() << log().arg(u"No refresh token found"_s);
    }
    m_codeVerifier.fill('\0');
    if (const auto core = CoreModel::instanceCore(); core && m_authInfo)
        core->addAuthInfo(m_authInfo);
    if (const auto model = CoreModel::getInstance())
        emit model->bearerAccountAdded();
    emit finished();
}
