// The agent statistics of the signed-in user from the platform (GET /api/phone/v1/me/stats); GUI thread.
#pragma once

#include "tool/network/PlatformHttpClient.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <functional>

// PLACEHOLDER of the call-centre agent features' statistics source: one fetch with the session
// token of the moment, without retries or caching, which come with those features.
class HttpAgentStatsSource : public QObject {
    Q_OBJECT

public:
    // Asked at every request; an empty answer means there is no session.
    using TokenFunction = std::function<QByteArray()>;
    using Done = std::function<void(bool ok, const QJsonObject &stats)>;

    HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    // Extra certificate authorities trusted beside the system's.
    void setCaCertificates(const QList<QSslCertificate> &certificates) { m_client.setCaCertificates(certificates); }
    // Calls done later in this thread: false without a token (no request is sent), on a
    // transfer error, a status other than 200 or a body that is not a JSON object.
    void fetch(Done done);

private:
    PlatformHttpClient m_client;
};
