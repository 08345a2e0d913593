#include "HttpAgentStatsSource.h"

#include "core/agent/AgentStats.h"
#include "tool/network/PlatformUrl.h"

#include <QJsonDocument>
#include <QTimer>

HttpAgentStatsSource::HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, const Options &options,
                                           QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent) {
    setCaCertificates(options.caCertificates);
    setTransferTimeoutMs(options.transferTimeoutMs);
}

HttpAgentStatsSource::HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpAgentStatsSource(baseUrl, std::move(token), Options(), parent) {
}

QUrl HttpAgentStatsSource::statsUrl(const QUrl &base) {
    QUrl url = base;
    QString path = base.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + AgentStatsApi::kStatsPath, QUrl::DecodedMode);
    return url;
}

bool HttpAgentStatsSource::isAllowedUrl(const QUrl &url) {
    return PlatformUrl::isAllowed(url);
}

void HttpAgentStatsSource::fetch(Callback callback) {
    if (!isAllowedUrl(statsUrl(baseUrl()))) {
        QTimer::singleShot(0, this, [callback] { callback(false, QByteArray()); });
        return;
    }
    // The shared client answers without a token from the event loop as well.
    send("GET", AgentStatsApi::kStatsPath, {}, nullptr, [callback](bool ok, int, const QJsonObject &body) {
        callback(ok, ok ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray());
    });
}
