#include "HttpLineDetailsSource.h"

using namespace Qt::StringLiterals;

HttpLineDetailsSource::HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent) {
}

void HttpLineDetailsSource::fetch(Result done) {
    send("GET", u"/api/phone/v1/me/line"_s, {}, nullptr,
         [done](bool ok, int, const QJsonObject &body) { done(ok && !body.isEmpty(), body); });
}
