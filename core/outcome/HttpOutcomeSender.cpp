/*
 * Carries two kinds of request to the platform: a GET for a call's context and a POST of its
 * outcome. Both build their address with urlFor(), ask for a fresh token and pass the same gate,
 * where a refused address or an empty token ends in a failed completion with nothing sent.
 * Otherwise makeRequest() applies the common settings, and the reply's signals lead to the
 * caller's completion. Replies belong to the network manager, so they live no longer than the
 * sender.
 */
#include "HttpOutcomeSender.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// Without a response the attribute is missing and toInt() gives 0, the value send() reports for no
// reply.
int httpStatusOf(const QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
} // namespace

HttpOutcomeSender::HttpOutcomeSender(const QUrl &baseUrl, TokenFunction token, const Options &options,
                                     QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_token(std::move(token)), m_options(options),
      m_network(std::make_unique<QNetworkAccessManager>()) {
    NetworkTeardown::endWithApplication(*m_network, this);
}

HttpOutcomeSender::HttpOutcomeSender(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpOutcomeSender(baseUrl, std::move(token), Options(), parent) {
}

HttpOutcomeSender::~HttpOutcomeSender() {
    // The manager aborts its replies as it goes, which would still reach this half-destroyed
    // object through their signals.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->disconnect(this);
    m_network.reset();
}

bool HttpOutcomeSender::isAllowedUrl(const QUrl &url) {
    return PlatformUrl::isAllowed(url);
}

QUrl HttpOutcomeSender::urlFor(const char *pathTemplate, const QString &callId) const {
    QUrl url = m_baseUrl;
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(callId));
    // The segment is already encoded, and TolerantMode keeps it so: "a/b" stays "a%2Fb", one
    // segment. The default mode would encode the percent sign again, as "a%252Fb".
    url.setPath(QString::fromLatin1(pathTemplate).arg(segment), QUrl::TolerantMode);
    return url;
}

QNetworkRequest HttpOutcomeSender::makeRequest(const QUrl &url, const QByteArray &token) const {
    QNetworkRequest request(url);
    // A redirect comes back as its own 3xx status, so the bearer token goes only to the address
    // that was checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(m_options.transferTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setRawHeader("Accept", "application/json");
    if (!m_options.caCertificates.isEmpty()) {
        // Starting from the default configuration adds the extra certificates to the usual ones
        // instead of replacing them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_options.caCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

QByteArray HttpOutcomeSender::currentToken() const {
    // Calling an empty std::function would throw, so a missing one counts as having no session.
    return m_token ? m_token() : QByteArray();
}

void HttpOutcomeSender::fetch(const QString &callId, IContextFetcher::Completion done) {
    const QUrl url = urlFor("/api/agent/calls/%1/context", callId);
    const QByteArray token = currentToken();
    if (!isAllowedUrl(url) || token.isEmpty()) {
        // The zero timer delivers the failure after fetch() has returned, and not at all if the
        // sender is destroyed first.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false, QByteArray()); });
        return;
    }
    QNetworkReply *reply = m_network->get(makeRequest(url, token));
    // The body is taken as it comes, up to the cap; a longer reply is cut there and the rest
    // never read. finished may follow the abort of a cut reply: only the first end counts.
    auto body = std::make_shared<QByteArray>();
    // Shared because finish is copied into both handlers; a flag captured by value would be a
    // separate one in each.
    auto ended = std::make_shared<bool>(false);
    const auto finish = [reply, done, ended](bool ok, const QByteArray &bytes) {
        if (*ended)
            return;
        *ended = true;
        done(ok, ok ? bytes : QByteArray());
        reply->deleteLater();
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, ended, finish] {
        if (*ended)
            return;
        const int status = httpStatusOf(reply);
        if (status < 200 || status > 299) {
            reply->read(reply->bytesAvailable()); // an error page: not kept
            return;
        }
        // Asks for no more than the room left: with 1000000 bytes held, at most 48576 more.
        body->append(reply->read(kMaxContextBytes - body->size()));
        if (body->size() >= kMaxContextBytes) {
            // Must come before abort(), which makes the reply finish with an error; reported
            // first, the cut body still counts as a success.
            finish(true, *body);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, finish] {
        const int status = httpStatusOf(reply);
        // The status alone is not enough: a connection lost midway can show 200 with only part of
        // the body.
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
        if (ok)
            body->append(reply->read(kMaxContextBytes - body->size()));
        finish(ok, *body);
    });
}

void HttpOutcomeSender::send(const QString &callId, const QByteArray &body, const QByteArray &idempotencyKey,
                             IOutcomeSender::Completion done) {
    const QUrl url = urlFor("/api/phone/v1/calls/%1/outcome", callId);
    const QByteArray token = currentToken();
    if (!isAllowedUrl(url) || token.isEmpty()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(0); });
        return;
    }
    QNetworkRequest request = makeRequest(url, token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("Idempotency-Key", idempotencyKey);
    QNetworkReply *reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // An HTTP error such as 404 or 500 is passed on as it is, for the caller to judge.
        done(httpStatusOf(reply));
        // Deferred, since the reply is still emitting the signal that runs this handler.
        reply->deleteLater();
    });
}
