// The pre-dial gate's verdict for a dial, answered from the cache with calling hours judged at
// the destination: what every manual dial and every call creation below the screens pays.
#include "tool/predial/PreDialGate.h"

#include <QString>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A full cache (200 numbers), each with a calling window, the one dialled among them.
std::shared_ptr<PreDialGate> filledGate() {
    auto gate = std::make_shared<PreDialGate>(nullptr, [] { return u"US"_s; });
    for (int i = 0; i < 200; ++i)
        gate->cache()->store(u"+1212555%1"_s.arg(1000 + i),
                             R"({"dnc":false,"callingHours":{"start":"08:00","end":"21:00","allowOverride":true}})", {});
    return gate;
}

// A typed national number: normalisation, one cache hit, destination and zone, calling hours.
void BM_VerdictFromCacheWithHours(benchmark::State &state) {
    const auto gate = filledGate();
    const QString typed = u"(212) 555-1100"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(gate->decide(typed));
    state.SetLabel(PreDialGate::decisionName(gate->decide(typed)).toStdString());
}
BENCHMARK(BM_VerdictFromCacheWithHours)->Unit(benchmark::kMicrosecond);

// The same through a stored address, as the call creation below the screens asks.
void BM_VerdictForStoredAddress(benchmark::State &state) {
    const auto gate = filledGate();
    const QString address = u"<sip:+12125551100@example.org;user=phone>"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(gate->verdict(address));
}
BENCHMARK(BM_VerdictForStoredAddress)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
