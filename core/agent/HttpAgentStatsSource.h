// The agent statistics of the signed-in user from the platform (GET /api/phone/v1/me/stats); GUI thread.
#pragma once

#include "core/agent/IAgentStatsSource.h"
#include "core/agent/PlatformGetSource.h"

class HttpAgentStatsSource : public PlatformGetSource, public IAgentStatsSource {
    Q_OBJECT

public:
    HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, const Options &options, QObject *parent = nullptr);
    HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    static QUrl statsUrl(const QUrl &base);

    void fetch(Callback callback) override;
};
