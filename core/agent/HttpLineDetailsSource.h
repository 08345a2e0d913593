// The signed-in line's details from the platform (GET /api/phone/v1/me/line); GUI thread.
#pragma once

#include "core/agent/ILineDetailsSource.h"
#include "tool/network/PlatformHttpClient.h"

#include <QList>
#include <QSslCertificate>
#include <QUrl>

// The request rules of the statistics source, on the line path.
class HttpLineDetailsSource : public PlatformHttpClient, public ILineDetailsSource {
    Q_OBJECT

public:
    struct Options {
        QList<QSslCertificate> caCertificates;
        int transferTimeoutMs = 10000;
    };

    HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, const Options &options, QObject *parent = nullptr);
    HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    static QUrl lineUrl(const QUrl &base);
    static bool isAllowedUrl(const QUrl &url);

    void fetch(Callback callback) override;
};
