// One platform reply fetched by an authenticated GET on a fixed path; GUI thread.
#pragma once

#include "tool/network/PlatformHttpClient.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

// One authenticated GET per fetch over the platform's shared client, which asks for the token
// at every request, verifies TLS and caps the reply; nothing is kept between fetches. The
// statistics and line-details sources are this on their own paths.
class PlatformGetSource : public PlatformHttpClient {
    Q_OBJECT

public:
    struct Options {
        QList<QSslCertificate> caCertificates; // trusted beside the system's
        int transferTimeoutMs = 10000;
    };
    // ok: the transfer succeeded with a 2xx status; body: the reply, empty when not ok.
    using FetchCallback = std::function<void(bool ok, const QByteArray &body)>;

    PlatformGetSource(const QUrl &baseUrl, const QString &path, TokenFunction token, const Options &options,
                      QObject *parent = nullptr);

    // The base URL with the path after its own path (a tenant prefix stays).
    static QUrl urlUnder(const QUrl &base, const QString &path);
    // Whether a bearer token may go to the URL: https with a host only.
    static bool isAllowedUrl(const QUrl &url);

protected:
    // A refused URL or no token sends nothing and answers (false, empty) from the event loop.
    void fetchReply(FetchCallback callback);

private:
    const QString m_path;
};
