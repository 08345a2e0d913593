// Cost of one log line through the rotating writer: file redaction, formatting, the locked
// append, the writes, and the rotations that a long run brings; read against the same writes
// without redaction, measured in the same run.
#include "model/logger/RedactedLogWriter.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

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

// The log pipeline's writer: entries below warning written together every 100 ms.
constexpr std::chrono::milliseconds PipelineInterval(100);

// With the real limits (5 MiB, 10 files): rotations happen every few tens of thousands of lines.
void appendLines(benchmark::State &state, std::chrono::milliseconds interval) {
    QTemporaryDir dir;
    RedactedLogWriter writer(dir.path(), u"rururarezov"_s, 5242880, 10, interval);
    const QStringList &input = lines();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writer.append(u"sip"_s, u"MESSAGE"_s, input[i]));
        i = (i + 1) % input.size();
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_AppendLine(benchmark::State &state) { appendLines(state, PipelineInterval); }
BENCHMARK(BM_AppendLine);
// Every entry written on its own, as the writer did before it held entries.
void BM_AppendLineWrittenAtOnce(benchmark::State &state) { appendLines(state, std::chrono::milliseconds(0)); }
BENCHMARK(BM_AppendLineWrittenAtOnce);

// The same entries, formatted the same way but not redacted, each written and flushed to a
// file on its own: the floor BM_AppendLine is read against.
QByteArray unredactedEntry(const QString &message) {
    return u"%1 | %2 | %3 | %4\n"_s
        .arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s), u"MESSAGE"_s, u"sip"_s, message)
        .toUtf8();
}
void floorWriteEachLineWithoutRedaction(benchmark::State &state) {
    QTemporaryDir dir;
    QFile file(dir.filePath(u"floor.log"_s));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        state.SkipWithError("cannot open the floor's file");
    const QStringList &input = lines();
    qsizetype i = 0;
    for (auto _ : state) {
        const QByteArray bytes = unredactedEntry(input[i]);
        benchmark::DoNotOptimize(file.write(bytes));
        file.flush();
        i = (i + 1) % input.size();
        // Kept to the writer's file size, so that the floor writes to a file of the same length.
        if (file.size() >= 5242880)
            file.resize(0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(floorWriteEachLineWithoutRedaction);

// The same, gathered in 64 KiB before each write: what redaction costs the held writer.
void floorHeldWritesWithoutRedaction(benchmark::State &state) {
    QTemporaryDir dir;
    QFile file(dir.filePath(u"floor.log"_s));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        state.SkipWithError("cannot open the floor's file");
    const QStringList &input = lines();
    QByteArray held;
    held.reserve(64 * 1024);
    qsizetype i = 0;
    for (auto _ : state) {
        const QByteArray bytes = unredactedEntry(input[i]);
        if (held.size() + bytes.size() > 64 * 1024) {
            file.write(held);
            held.clear();
            if (file.size() >= 5242880)
                file.resize(0);
        }
        held.append(bytes);
        i = (i + 1) % input.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(floorHeldWritesWithoutRedaction);

// Small files, so that nearly every call rotates through the staging name: the worst case.
void BM_AppendLineRotatingEachTime(benchmark::State &state) {
    QTemporaryDir dir;
    RedactedLogWriter writer(dir.path(), u"rururarezov"_s, 1024, 10, PipelineInterval);
    const QString big(1100, u'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.append(u"sip"_s, u"MESSAGE"_s, big));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLineRotatingEachTime);

} // namespace

BENCHMARK_MAIN();
