// One OpenID Connect sign-in that obtains the bearer tokens of a credential the SDK asked for:
// discovery, the authorization-code flow in the browser with a local redirect listener, and
// the tokens written into the credential; SDK thread. Deletes itself when the flow ends.
#pragma once

#include "sdk/AuthInfo.h"
#include "tool/thread/AbstractObject.h"

#include <QOAuth2AuthorizationCodeFlow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

class OAuthHttpServerReplyHandler;
class QNetworkReply;

class OIDCModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static constexpr int TimeoutMs = 120000;
    // Configuration section "app": the redirect listener's port, the client, whether the ID
    // token is the bearer, and the one authorization server a challenge may name.
    static constexpr const char *PortKey = "oidc_redirect_uri_port";
    static constexpr const char *ClientIdKey = "oidc_client_id";
    static constexpr const char *UseIdTokenKey = "oidc_use_id_token";
    static constexpr const char *IssuerKey = "oidc_issuer";

    // Starts the time-out timer (timeoutTimerStarted) and the discovery request. A listener
    // that cannot listen emits requestFailed and finished here and starts nothing.
    OIDCModel(const std::shared_ptr<tavrel::AuthInfo> &authInfo, QObject *parent);
    ~OIDCModel() override;

    QString idToken() const;
    bool isTimerRunning() const;
    // Milliseconds left before the time-out; 0 when the timer does not run.
    int getRemainingTimeBeforeTimeOut() const;
    void stopTimeoutTimer();
    // Abandons the flow: timer stopped, listener closed, the SDK's authentication aborted.
    void forceTimeout();

    // True when the URL is https and names the configured issuer (same host, port and path;
    // the query is not compared). An empty issuer accepts nothing.
    static bool isAllowedServer(const QUrl &server, const QUrl &issuer);
    // True when the URL is https on the issuer's host and port.
    static bool isOnIssuerOrigin(const QUrl &url, const QUrl &issuer);

signals:
    void authenticated();
    void requestFailed(const QString &error);
    void statusChanged(const QString &status);
    void finished();
    void timeoutTimerStarted();
    void timeoutTimerStopped();

private:
    void openIdConfigReceived();
    void setBearers();
    void onTimeout();
    void onStatusChanged(QAbstractOAuth::Status status);
    void onFlowError(QAbstractOAuth::Error error);
    void onBrowser(const QUrl &url);
    void modifyParameters(QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters);
    // Fails the flow before it reached the provider: the SDK's request is given up.
    void refuse(const QString &warning, const QString &error);
    void abortAuthentication();
    void closeListener();

    QOAuth2AuthorizationCodeFlow m_oidc;
    std::shared_ptr<tavrel::AuthInfo> m_authInfo;
    QTimer m_timer;
    OAuthHttpServerReplyHandler *m_replyHandler = nullptr;
    QUrl m_issuer;
    QUrl m_tokenEndpoint;
    QByteArray m_codeVerifier; // PKCE (RFC 7636), made per flow; wiped at the end
    bool m_useIdToken = false;
    bool m_aborted = false;
    bool m_ended = false;
};
