/*
 * Fetches the line reply by fixing the path of the shared authenticated GET; the callback goes
 * through fetch into fetchReply unchanged, so a failure arrives from the event loop too, with an
 * empty body.
 */
#include "HttpLineDetailsSource.h"

#include "core/agent/LineDetails.h"

HttpLineDetailsSource::HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, const Options &options,
                                             QObject *parent)
    : PlatformGetSource(baseUrl, LineDetailsApi::kLinePath, std::move(token), options, parent) {
}

HttpLineDetailsSource::HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : HttpLineDetailsSource(baseUrl, std::move(token), Options(), parent) {
}

QUrl HttpLineDetailsSource::lineUrl(const QUrl &base) {
    return urlUnder(base, LineDetailsApi::kLinePath);
}

void HttpLineDetailsSource::fetch(Callback callback) {
    fetchReply(std::move(callback));
}
