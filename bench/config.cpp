// Time to parse a configuration text against its number of keys (one section) and of
// sections (one key each): both must grow linearly, so the complexity fit reads O(N).
#include "sdk/Config.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string manyKeys(int64_t n) {
    std::string text = "[s]\n";
    for (int64_t i = 0; i < n; ++i)
        text += "key_" + std::to_string(i) + "=value " + std::to_string(i) + '\n';
    return text;
}

std::string manySections(int64_t n) {
    std::string text;
    for (int64_t i = 0; i < n; ++i)
        text += "[section_" + std::to_string(i) + "]\nkey=value\n";
    return text;
}

void BM_ParseKeys(benchmark::State &state) {
    const std::string text = manyKeys(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(tavrel::Config::createFromString(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseKeys)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void BM_ParseSections(benchmark::State &state) {
    const std::string text = manySections(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(tavrel::Config::createFromString(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseSections)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

} // namespace

BENCHMARK_MAIN();
