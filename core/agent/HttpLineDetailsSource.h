// The signed-in line's details from the platform (GET /api/phone/v1/me/line); GUI thread.
#pragma once

#include "tool/network/PlatformHttpClient.h"

#include <QJsonObject>
#include <functional>

// PLACEHOLDER of the call-centre agent features' line-details source: one fetch with the
// session token of the moment, without the value parsing and retries of those features.
class HttpLineDetailsSource : public PlatformHttpClient {
    Q_OBJECT

public:
    using Result = std::function<void(bool ok, const QJsonObject &details)>;

    HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    // Calls done later in this thread: false without a token (no request is sent), on a
    // transfer error, a status other than 2xx or a body that is not a JSON object.
    void fetch(Result done);
};
