// Cost of one idle iterate() of a started SDK core with one line registered for real (to a
// kamailio of the benchmark's own on loopback, over UDP): the work the 20 ms iterate timer of
// the core owner costs when nothing happens (50 cycles a second).
#include "bench/RegisteredCore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_IdleIterate(benchmark::State &state) {
    bench::RegisteredCore fixture;
    if (!fixture.start()) {
        state.SkipWithError(fixture.error.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        fixture.core->iterate();
    // At 50 cycles a second the share of one CPU core is 50 x the time per cycle.
}
BENCHMARK(BM_IdleIterate);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
