// The agent statistics of the signed-in user from the platform (GET /api/phone/v1/me/stats); GUI thread.
#pragma once

#include "core/agent/IAgentStatsSource.h"
#include "tool/network/PlatformHttpClient.h"

#include <QList>
#include <QSslCertificate>
#include <QUrl>

// One authenticated GET per fetch over the platform's shared client, which asks for the token
// at every request, verifies TLS and caps the reply; nothing is kept between fetches.
class HttpAgentStatsSource : public PlatformHttpClient, public IAgentStatsSource {
    Q_OBJECT

public:
    struct Options {
        QList<QSslCertificate> caCertificates; // trusted beside the system's
        int transferTimeoutMs = 10000;
    };

    HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, const Options &options, QObject *parent = nullptr);
    HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    // The base URL with the statistics path after its own path (a tenant prefix stays).
    static QUrl statsUrl(const QUrl &base);
    // Whether a bearer token may go to the URL: https with a host only.
    static bool isAllowedUrl(const QUrl &url);

    // A refused URL or no token sends nothing and answers (false, empty) from the event loop.
    void fetch(Callback callback) override;
};
