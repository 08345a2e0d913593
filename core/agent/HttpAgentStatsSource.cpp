/*
 * Binds the shared authenticated GET to the statistics path and adds no logic of its own: fetch
 * moves the callback into fetchReply, which answers it later from the event loop, and statsUrl
 * joins the same path to a base.
 */
#include "HttpAgentStatsSource.h"

#include "core/agent/AgentStats.h"

HttpAgentStatsSource::HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, const Options &options,
                                           QObject *parent)
    : PlatformGetSource(baseUrl, AgentStatsApi::kStatsPath, std::move(token), options, parent) {
}

HttpAgentStatsSource::HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpAgentStatsSource(baseUrl, std::move(token), Options(), parent) {
}

QUrl HttpAgentStatsSource::statsUrl(const QUrl &base) {
    return urlUnder(base, AgentStatsApi::kStatsPath);
}

void HttpAgentStatsSource::fetch(Callback callback) {
    fetchReply(std::move(callback));
}
