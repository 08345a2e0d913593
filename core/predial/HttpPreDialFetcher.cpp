#include "HttpPreDialFetcher.h"

using namespace Qt::StringLiterals;

HttpPreDialFetcher::HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpPreDialFetcher(baseUrl, std::move(token), Options{}, parent) {
}

HttpPreDialFetcher::HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, const Options &options,
                                       QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent) {
    setCaCertificates(options.caCertificates);
    setTransferTimeoutMs(options.transferTimeoutMs);
}

void HttpPreDialFetcher::fetchContext(const QString &number, IPreDialFetcher::Done done) {
    QUrlQuery query;
    // "+" encoded, so that no server reads it as a space.
    query.addQueryItem(u"number"_s, QString(number).replace(u'+', u"%2B"_s));
    send("GET", u"/api/phone/v1/context"_s, query, nullptr,
         [done](bool ok, int, const QJsonObject &body) { done(ok && !body.isEmpty(), body); });
}
