// The platform's REST client of pre-dial contexts (GET /api/phone/v1/context?number=...); GUI thread.
#pragma once

#include "core/predial/IPreDialFetcher.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <functional>

namespace PreDialApi {
inline constexpr char kNumberParam[] = "number";
} // namespace PreDialApi

// Transports only: the body goes to the cache, which parses it. The token is asked at every
// fetch; a refused URL, no token or no number sends nothing and still calls back (status 0) on
// the next turn of the event loop. Redirects are not followed.
class HttpPreDialFetcher : public QObject, public IPreDialFetcher {
    Q_OBJECT

public:
    using TokenFunction = std::function<QByteArray()>;
    struct Options {
        QList<QSslCertificate> caCertificates; // beside the system's
        int transferTimeoutMs = 5000;
    };
    // One byte more than the parser takes, so a longer reply reaches it too long and is refused.
    static constexpr qint64 MaxBodyRead = 65537;

    HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);
    HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, const Options &options, QObject *parent = nullptr);
    // The requests in flight are dropped: their callbacks never run.
    ~HttpPreDialFetcher() override;

    QUrl baseUrl() const { return m_baseUrl; }
    int transferTimeoutMs() const { return m_transferTimeoutMs; }
    QList<QSslCertificate> caCertificates() const { return m_caCertificates; }
    // The request URL: the base's scheme and authority, the context path, and the number with
    // every byte but the unreserved ones percent-encoded ("+" travels as %2B).
    QUrl urlFor(const QString &number) const;

    void fetch(const QString &number, const QString &etag, Callback callback) override;

private:
    QUrl m_baseUrl;
    TokenFunction m_token;
    QList<QSslCertificate> m_caCertificates;
    int m_transferTimeoutMs;
    QNetworkAccessManager m_network;
};
