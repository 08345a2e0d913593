// Throughput of the platform clients' redaction over request lines and JSON texts, and how its
// time grows with the length of one text (a text of credential members, one long credential).
#include "tool/network/PlatformRedaction.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList &requestLines() {
    static const QStringList lines = {
        u"POST /api/v1/auth/login -> 200"_s,
        u"GET /api/v1/me/numbers -> 401"_s,
        u"POST /api/v1/auth/refresh -> 200"_s,
        u"GET /api/phone/v1/me/stats failed (status 503)"_s,
        uR"({"username":"owner@demo.example","password":"correct horse battery staple"})"_s,
        uR"({"access_token":"eyJhbGciOiJIUzI1NiJ9.e30.sig","refresh_token":"r-7f3a9c","token_type":"bearer"})"_s,
        u"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhZ2VudDEifQ.c2lnbmF0dXJl"_s,
        uR"({"challenge":"c-91ab","code":"246810"})"_s,
    };
    return lines;
}

void requestLinesThroughput(benchmark::State &state) {
    const QStringList &lines = requestLines();
    for (auto _ : state) {
        for (const QString &line : lines) {
            QString out = PlatformRedaction::redact(line);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

QString textOfLength(const QString &unit, qint64 length) {
    return unit.repeated(int(length / unit.size()) + 1).left(length);
}

void runOnText(benchmark::State &state, const QString &text) {
    for (auto _ : state) {
        QString out = PlatformRedaction::redact(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * qint64(sizeof(QChar)));
}

// A text that is nothing but credential members, each one masked.
void denseMembers(benchmark::State &state) {
    runOnText(state, textOfLength(uR"("token": "x)"_s, state.range(0)));
}
// One Bearer credential as long as the text.
void longBearer(benchmark::State &state) {
    runOnText(state, u"Bearer "_s + textOfLength(u"aB3._~+/="_s, state.range(0)));
}

} // namespace

// items_per_second is lines per second on one core.
BENCHMARK(requestLinesThroughput);
// Time per text against its length in characters.
BENCHMARK(denseMembers)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();
BENCHMARK(longBearer)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

BENCHMARK_MAIN();
