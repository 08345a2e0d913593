#include "PlatformHttpClient.h"
#include "NetworkTeardown.h"
#include "PlatformRedaction.h"
#include "PlatformReply.h"
#include "PlatformReplyCap.h"
#include "PlatformUrl.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

PlatformHttpClient::PlatformHttpClient(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_token(std::move(token)) {
    NetworkTeardown::endWithApplication(m_network, this);
}

PlatformHttpClient::~PlatformHttpClient() {
    // A reply still in flight is ended here rather than left to the access manager's teardown.
    NetworkTeardown::endTransfers(m_network, this);
}

int PlatformHttpClient::pendingRequests() const {
    // Counted from the transfers themselves: a count kept by the answer handler stayed up for
    // good when a teardown cut the handler off and deleted the reply.
    int running = 0;
    for (const QNetworkReply *reply : m_network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
        running += reply->isRunning() ? 1 : 0;
    return running;
}

QUrl PlatformHttpClient::urlFor(const QString &path, const QUrlQuery &query) const {
    QUrl url = m_baseUrl;
    QString base = url.path();
    if (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

void PlatformHttpClient::send(const QByteArray &verb, const QString &path, const QUrlQuery &query,
                              const QJsonObject *body, Done done, const Headers &headers) {
    if (!PlatformUrl::isAllowed(m_baseUrl)) {
        // Not https with a host: neither the token nor the body may travel there.
        qWarning().noquote() << u"[PlatformHttpClient]: %1 %2 refused: the platform address is not https"_s.arg(
            QString::fromLatin1(verb), PlatformRedaction::redact(path));
        QTimer::singleShot(0, this, [done] { done(false, 0, {}); });
        return;
    }
    QByteArray token = m_token ? m_token() : QByteArray();
    if (token.isEmpty()) {
        // No session: nothing goes out in nobody's name.
        QTimer::singleShot(0, this, [done] { done(false, 0, {}); });
        return;
    }
    QNetworkRequest request(urlFor(path, query));
    request.setRawHeader("Authorization", "Bearer " + token);
    token.fill('\0');
    request.setRawHeader("Accept", "application/json");
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(m_transferTimeoutMs);
    if (!m_caCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_caCertificates);
        request.setSslConfiguration(ssl);
    }
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply *reply = m_network.sendCustomRequest(request, verb, payload);
    const QString what = QString::fromLatin1(verb) + u' ' + PlatformRedaction::redact(path);
    // A body past the limit is cut off as it arrives, not held whole before it is refused.
    const std::shared_ptr<bool> tooLarge = PlatformReplyCap::watch(reply);
    connect(reply, &QNetworkReply::finished, this, [reply, done, what, tooLarge] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const std::optional<QJsonObject> body = *tooLarge ? std::nullopt : PlatformReply::read(reply->readAll());
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && body;
        if (!ok)
            // The path only: bodies and headers may carry personal data or credentials.
            qWarning().noquote() << u"[PlatformHttpClient]: %1 failed (status %2%3)"_s.arg(what).arg(status).arg(
                *tooLarge ? u", body over the size limit"_s : QString());
        done(ok, status, body.value_or(QJsonObject()));
    });
}
