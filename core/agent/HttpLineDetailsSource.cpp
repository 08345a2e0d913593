#include "HttpLineDetailsSource.h"

#include "core/agent/LineDetails.h"
#include "tool/network/PlatformUrl.h"

#include <QJsonDocument>
#include <QTimer>

HttpLineDetailsSource::HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, const Options &options,
                                             QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent) {
    setCaCertificates(options.caCertificates);
    setTransferTimeoutMs(options.transferTimeoutMs);
}

HttpLineDetailsSource::HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpLineDetailsSource(baseUrl, std::move(token), Options(), parent) {
}

QUrl HttpLineDetailsSource::lineUrl(const QUrl &base) {
    QUrl url = base;
    QString path = base.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + LineDetailsApi::kLinePath, QUrl::DecodedMode);
    return url;
}

bool HttpLineDetailsSource::isAllowedUrl(const QUrl &url) {
    return PlatformUrl::isAllowed(url);
}

void HttpLineDetailsSource::fetch(Callback callback) {
    if (!isAllowedUrl(lineUrl(baseUrl()))) {
        QTimer::singleShot(0, this, [callback] { callback(false, QByteArray()); });
        return;
    }
    send("GET", LineDetailsApi::kLinePath, {}, nullptr, [callback](bool ok, int, const QJsonObject &body) {
        callback(ok, ok ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray());
    });
}
