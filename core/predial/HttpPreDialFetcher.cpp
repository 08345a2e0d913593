#include "HttpPreDialFetcher.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

HttpPreDialFetcher::HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpPreDialFetcher(baseUrl, std::move(token), Options{}, parent) {
}

HttpPreDialFetcher::HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, const Options &options,
                                       QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_token(std::move(token)), m_caCertificates(options.caCertificates),
      m_transferTimeoutMs(options.transferTimeoutMs) {
    NetworkTeardown::endWithApplication(m_network, this);
}

HttpPreDialFetcher::~HttpPreDialFetcher() {
    // Cut first: aborting a reply emits finished, and its callback must not run any more.
    NetworkTeardown::endTransfers(m_network, this);
}

QUrl HttpPreDialFetcher::urlFor(const QString &number) const {
    QUrl url = m_baseUrl;
    url.setPath(u"/api/phone/v1/context"_s, QUrl::DecodedMode);
    // Strict: every reserved byte is escaped, so no server reads "+" as a blank or "&" as a key.
    const QByteArray encoded = number.toUtf8().toPercentEncoding();
    url.setQuery(QString::fromLatin1(QByteArray(PreDialApi::kNumberParam) + '=' + encoded), QUrl::StrictMode);
    return url;
}

void HttpPreDialFetcher::fetch(const QString &number, const QString &etag, Callback callback) {
    const QUrl url = urlFor(number);
    const QByteArray token = m_token ? m_token() : QByteArray();
    if (!PlatformUrl::isAllowed(url) || token.isEmpty() || number.isEmpty()) {
        // Never inside this call: the caller may still be setting up what the answer needs.
        QTimer::singleShot(0, this, [callback = std::move(callback)] {
            if (callback)
                callback(0, {}, {});
        });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(m_transferTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setRawHeader("Accept", "application/json");
    if (!etag.isEmpty())
        request.setRawHeader("If-None-Match", etag.toLatin1());
    if (!m_caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_caCertificates);
        request.setSslConfiguration(tls);
    }
    QNetworkReply *reply = m_network.get(request);
    // Context: this client. A client destroyed first takes its replies and their callbacks along.
    connect(reply, &QNetworkReply::finished, this, [reply, callback = std::move(callback)] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString tag = QString::fromLatin1(reply->rawHeader("ETag"));
        const QByteArray body = status == 200 ? reply->read(MaxBodyRead) : QByteArray();
        reply->deleteLater();
        if (callback)
            callback(status, body, tag);
    });
}
