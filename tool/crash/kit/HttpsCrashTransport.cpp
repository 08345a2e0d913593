#include "HttpsCrashTransport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace {
// A service that does not answer in this time gets nothing more from this attempt; the flush of
// the caller has its own, shorter limit.
constexpr int kTransferTimeoutMs = 30000;
} // namespace

HttpsCrashTransport::HttpsCrashTransport(QUrl endpoint, QByteArray publicKey)
    : m_endpoint(std::move(endpoint)), m_publicKey(std::move(publicKey)) {}

bool HttpsCrashTransport::send(const QByteArray &envelope) {
    if (m_endpoint.scheme() != QLatin1String("https") || m_endpoint.host().isEmpty())
        return false;
    QNetworkAccessManager network;
    QNetworkRequest request(m_endpoint);
    // The peer is verified against the default configuration's authorities, and a redirect is a
    // failure: a report goes to the DSN's host or nowhere.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setRawHeader("X-Report-Key", m_publicKey);
    QNetworkReply *reply = network.post(request, envelope);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    delete reply;
    return ok;
}
