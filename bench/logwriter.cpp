// Cost of one log line through the rotating writer: file redaction, formatting, the locked
// append and flush, and the rotations that a long run brings.
#include "model/logger/RedactedLogWriter.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList &lines() {
    static const QStringList list = {
        u"Via: SIP/2.0/TLS 192.168.1.20:5061;branch=z9hG4bK.Xq3rT9aP1;rport"_s,
        u"From: <sip:0612345678@pbx.example.com>;tag=FmL~3kQpW"_s,
        u"Call-ID: 8nB4cN2r7Yq-Xz1Lk0Ps9"_s,
        u"Contact: <sip:0612345678@192.168.1.20:5061;transport=tls>;expires=3600"_s,
        u"[CoreModel]: Set `Data` factory path: `/home/agent/.local/share/rururarezov/`"_s,
        u"registration of line 3 is now Ok"_s,
    };
    return list;
}

// With the real limits (5 MiB, 10 files): rotations happen every few tens of thousands of lines.
void BM_AppendLine(benchmark::State &state) {
    QTemporaryDir dir;
    RedactedLogWriter writer(dir.path(), u"rururarezov"_s, 5242880, 10);
    const QStringList &input = lines();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writer.append(u"sip"_s, u"MESSAGE"_s, input[i]));
        i = (i + 1) % input.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLine);

// Small files, so that nearly every call rotates through the staging name: the worst case.
void BM_AppendLineRotatingEachTime(benchmark::State &state) {
    QTemporaryDir dir;
    RedactedLogWriter writer(dir.path(), u"rururarezov"_s, 1024, 10);
    const QString big(1100, u'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.append(u"sip"_s, u"MESSAGE"_s, big));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLineRotatingEachTime);

} // namespace

BENCHMARK_MAIN();
