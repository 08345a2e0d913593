#include "HttpOutcomeSender.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// The call id as one path segment, whatever it holds.
QString segment(const QString &callId) {
    return QString::fromLatin1(QUrl::toPercentEncoding(callId));
}
} // namespace

HttpOutcomeSender::HttpOutcomeSender(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent) {
}

void HttpOutcomeSender::fetchContext(const QString &callId, IContextFetcher::Done done) {
    send("GET", u"/api/agent/calls/%1/context"_s.arg(segment(callId)), {}, nullptr,
         [done](bool ok, int, const QJsonObject &body) { done(ok, body); });
}

void HttpOutcomeSender::sendOutcome(const QString &callId, const QJsonObject &outcome,
                                    const QString &idempotencyKey, IOutcomeSender::Done done) {
    send("POST", u"/api/phone/v1/calls/%1/outcome"_s.arg(segment(callId)), {}, &outcome,
         [done](bool ok, int status, const QJsonObject &) {
             // A refusal of the request itself stays a refusal; no token, no answer, an
             // authorisation or a server failure may pass.
             const bool permanent = !ok && status >= 400 && status < 500 && status != 401 && status != 403 &&
                                    status != 408 && status != 429;
             done(ok, permanent);
         },
         {{"Idempotency-Key", idempotencyKey.toUtf8()}});
}
