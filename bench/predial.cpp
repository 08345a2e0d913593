// The pre-dial gate's verdict for a dial, answered from the cache with calling hours judged at
// the destination: what every manual dial and every call creation below the screens pays.
// The cache's clock stands still at an hour inside the numbers' calling window, so that every
// run times the same path (a dial that is let through) whatever the machine's clock says.
#include "tool/predial/PreDialCache.h"
#include "tool/predial/PreDialGate.h"

#include <QDateTime>
#include <QString>

#include <benchmark/benchmark.h>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// 16:00 UTC is noon in New York, inside the numbers' window of 08:00 to 21:00.
const QDateTime FixedNow = QDateTime(QDate(2026, 6, 15), QTime(16, 0), Qt::UTC);

// A full cache (200 numbers), each with a calling window, the one dialled among them.
std::shared_ptr<PreDialGate> filledGate() {
    auto cache = std::make_shared<PreDialCache>([] { return FixedNow; }, PreDialGate::DefaultTtlMs,
                                                PreDialGate::DefaultEntries);
    auto gate = std::make_shared<PreDialGate>(cache, [] { return u"US"_s; });
    for (int i = 0; i < 200; ++i)
        gate->cache()->store(u"+1212555%1"_s.arg(1000 + i),
                             R"({"dnc":false,"callingHours":{"start":"08:00","end":"21:00","allowOverride":true}})", {});
    return gate;
}

// The path timed is the one of a dial let through; any other answer is a broken setup.
bool letsThrough(benchmark::State &state, PreDialGate::Decision decision) {
    if (decision == PreDialGate::Decision::Allow)
        return true;
    const std::string why = "the dial is not let through: " + PreDialGate::decisionName(decision).toStdString();
    state.SkipWithError(why.c_str());
    return false;
}

// A typed national number: normalisation, one cache hit, destination and zone, calling hours.
void BM_VerdictFromCacheWithHours(benchmark::State &state) {
    const auto gate = filledGate();
    const QString typed = u"(212) 555-1100"_s;
    if (!letsThrough(state, gate->decide(typed)))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(gate->decide(typed));
}
BENCHMARK(BM_VerdictFromCacheWithHours)->Unit(benchmark::kMicrosecond);

// The same through a stored address, as the call creation below the screens asks.
void BM_VerdictForStoredAddress(benchmark::State &state) {
    const auto gate = filledGate();
    const QString address = u"<sip:+12125551100@example.org;user=phone>"_s;
    if (!letsThrough(state, gate->verdict(address).decision))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(gate->verdict(address));
}
BENCHMARK(BM_VerdictForStoredAddress)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
