// The platform's REST client of destination contexts (GET /api/phone/v1/context); GUI thread.
#pragma once

#include "core/predial/IPreDialFetcher.h"
#include "tool/network/PlatformHttpClient.h"

#include <QList>
#include <QSslCertificate>

// PLACEHOLDER of the call-centre agent features' pre-dial client: one request per ask with the
// session token of the moment, nothing sent without one; the ETag revalidation and the record
// parsing come with those features.
class HttpPreDialFetcher : public PlatformHttpClient, public IPreDialFetcher {
    Q_OBJECT

public:
    struct Options {
        QList<QSslCertificate> caCertificates; // beside the system's
        int transferTimeoutMs = 5000;
    };

    HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);
    HttpPreDialFetcher(const QUrl &baseUrl, TokenFunction token, const Options &options, QObject *parent = nullptr);

    void fetchContext(const QString &number, IPreDialFetcher::Done done) override;
};
