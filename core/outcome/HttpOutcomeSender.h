// The platform's REST client of call contexts and call outcomes over HTTPS; GUI thread.
#pragma once

#include "core/outcome/IContextFetcher.h"
#include "core/outcome/IOutcomeSender.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <memory>

// Nothing is logged or retried here: every result reaches the caller through its completion.
class HttpOutcomeSender : public QObject, public IOutcomeSender, public IContextFetcher {
    Q_OBJECT

public:
    // Called anew for every request; an empty answer means there is no platform session.
    using TokenFunction = std::function<QByteArray()>;
    struct Options {
        QList<QSslCertificate> caCertificates; // trusted beside the system's
        int transferTimeoutMs = 20000;
    };
    // The most of a context reply that is read; the rest is never read.
    static constexpr qint64 kMaxContextBytes = 1048576;

    HttpOutcomeSender(const QUrl &baseUrl, TokenFunction token, const Options &options, QObject *parent = nullptr);
    HttpOutcomeSender(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);
    // Unfinished requests go with the sender; their completions are not called.
    ~HttpOutcomeSender() override;

    // GET /api/agent/calls/{id}/context: (true, body of at most kMaxContextBytes) for a 2xx.
    void fetch(const QString &callId, IContextFetcher::Completion done) override;
    // POST /api/phone/v1/calls/{id}/outcome with the Idempotency-Key: the HTTP status, or 0.
    void send(const QString &callId, const QByteArray &body, const QByteArray &idempotencyKey,
              IOutcomeSender::Completion done) override;

    QUrl baseUrl() const { return m_baseUrl; }
    static bool isAllowedUrl(const QUrl &url);
    // The base URL with its path replaced by the template, "%1" being the call id encoded as
    // one path segment (everything but letters, digits and "-._~" percent-encoded).
    QUrl urlFor(const char *pathTemplate, const QString &callId) const;
    // Redirects not followed, HTTP/2 off, the transfer timeout, the bearer token, JSON accepted,
    // and the extra CA certificates when there are any.
    QNetworkRequest makeRequest(const QUrl &url, const QByteArray &token) const;

private:
    QByteArray currentToken() const;

    QUrl m_baseUrl;
    TokenFunction m_token;
    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
