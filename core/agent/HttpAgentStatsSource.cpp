#include "HttpAgentStatsSource.h"

#include <QDebug>

using namespace Qt::StringLiterals;

HttpAgentStatsSource::HttpAgentStatsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : QObject(parent), m_client(baseUrl, std::move(token)) {
}

void HttpAgentStatsSource::fetch(Done done) {
    m_client.send("GET", u"/api/phone/v1/me/stats"_s, {}, nullptr, [done](bool ok, int status, const QJsonObject &body) {
        // The client logs its own failures; it also takes other 2xx answers and an empty body,
        // where the statistics need a 200 with an object.
        if (ok && (status != 200 || body.isEmpty())) {
            qWarning().noquote() << u"[HttpAgentStatsSource]: statistics not fetched (status %1)"_s.arg(status);
            ok = false;
        }
        if (!ok) {
            done(false, {});
            return;
        }
        done(true, body);
    });
}
