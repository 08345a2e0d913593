/*
 * Sends one HTTP request and blocks until the reply is complete, so a test can read as a straight
 * sequence of calls. send() does the work and postJson() goes through it. Waiting runs a local
 * event loop, so a server living in the same thread can still answer. Network failures are not
 * thrown but returned in the reply's error fields, with status 0 when no HTTP answer came.
 */
#include "tests/sim/SimHttpClient.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QSslConfiguration>

QByteArray SimReply::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// A body that is not a JSON object gives an empty object, so looking up a member is still
// possible.
QJsonObject SimReply::json() const { return QJsonDocument::fromJson(body).object(); }

SimHttpClient::SimHttpClient(const QList<QSslCertificate> &ca) : m_ca(ca) {}

SimReply SimHttpClient::send(const QByteArray &method, const QUrl &url, const QByteArray &body,
                             const HeaderList &headers) {
    QNetworkRequest request(url);
    // Redirects are not followed, so a test sees the 302 and its Location itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(m_ca);
    request.setSslConfiguration(tls);
    for (const auto &h : headers) request.setRawHeader(h.first, h.second);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Entering the loop after the finished signal has already fired would wait forever.
    if (!reply->isFinished()) loop.exec();
    SimReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    out.error = reply->error();
    out.errorString = reply->errorString();
    reply->deleteLater();
    return out;
}

SimReply SimHttpClient::postJson(const QUrl &url, const QJsonObject &body, HeaderList headers) {
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return send("POST", url, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
}

HeaderList SimHttpClient::bearer(const QByteArray &token) { return {{"Authorization", "Bearer " + token}}; }
