#include "HttpAgentStatsSource.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr int TransferTimeoutMs = 5000;
}

HttpAgentStatsSource::HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_token(std::move(token)) {
}

void HttpAgentStatsSource::fetch(Done done) {
    QByteArray token = m_token ? m_token() : QByteArray();
    if (token.isEmpty()) {
        // No session: nothing goes out in nobody's name.
        QTimer::singleShot(0, this, [done] { done(false, {}); });
        return;
    }
    QUrl url = m_baseUrl;
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + u"/api/phone/v1/me/stats"_s);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token);
    token.fill('\0');
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(TransferTimeoutMs);
    if (!m_caCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_caCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply *reply = m_network.get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
        if (reply->error() != QNetworkReply::NoError || status != 200 || !body.isObject()) {
            qWarning().noquote() << u"[HttpAgentStatsSource]: statistics not fetched (status %1)"_s.arg(status);
            done(false, {});
            return;
        }
        done(true, body.object());
    });
}
