/*
 * Plugs the statistics source into the shared tests of PlatformGetSourceTest, which reach it
 * through four overrides: build the source, start a fetch, give its URL and judge a body.
 */
#include "PlatformGetSourceTest.h"
#include "core/agent/AgentStats.h"
#include "core/agent/HttpAgentStatsSource.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

// The statistics source on the platform GET rules, on the statistics path.
class TestHttpAgentStatsSource : public PlatformGetSourceTest {
    Q_OBJECT

public:
    TestHttpAgentStatsSource() : PlatformGetSourceTest(u"/api/phone/v1/me/stats"_s) {}

protected:
    std::unique_ptr<PlatformGetSource> source(const QUrl &base) override {
        return std::make_unique<HttpAgentStatsSource>(base, tokenFunction(), options());
    }
    void fetchFrom(PlatformGetSource &s, PlatformGetSource::FetchCallback callback) override {
        // The cast is valid only for objects built by source() above, so both must name the same
        // type.
        static_cast<HttpAgentStatsSource &>(s).fetch(std::move(callback));
    }
    QUrl urlFor(const QUrl &base) override { return HttpAgentStatsSource::statsUrl(base); }
    // The demo agent's figures read as statistics.
    bool readsAsFigures(const QByteArray &body) override {
        // A body that is not a JSON object becomes an empty one and fails here.
        return !AgentStats::fromJson(QJsonDocument::fromJson(body).object()).isEmpty();
    }
};

QTEST_GUILESS_MAIN(TestHttpAgentStatsSource)
#include "tst_HttpAgentStatsSource.moc"
