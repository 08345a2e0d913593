// Time an outcome's save blocks the GUI thread: enqueue rewrites and syncs the whole pending
// file before it answers, so its cost grows with the items already waiting (at most 200). The
// fit should read O(N) with a constant dominated by the two syncs of the disk.
#include "core/outcome/OutcomeQueue.h"
#include "core/outcome/OutcomeQueueFormat.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

namespace {

void BM_EnqueuePlain(benchmark::State &state) {
    QTemporaryDir dir;
    OutcomeQueue::Options options;
    options.capacity = int(state.range(0)) + 1;
    const QByteArray body =
        R"({"outcomeId":"callback","notes":"Customer asked to be called after the delivery.","callback":{"at":"2025-01-15T14:30:00Z","timeZone":"America/New_York"}})";
    // The items already waiting, as the file holds them.
    QList<OutcomeQueue::Item> waiting;
    for (int64_t i = 0; i < state.range(0); ++i)
        waiting.append({QStringLiteral("call-%1").arg(i), body, QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8(),
                        0, QDateTime::currentMSecsSinceEpoch()});
    const QByteArray file = OutcomeQueueFormat::encode(waiting);
    int64_t run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("q%1/pending.json").arg(run++));
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(file);
        out.close();
        // No sender: nothing leaves, the items stay.
        auto queue = std::make_unique<OutcomeQueue>(nullptr, path, options);
        state.ResumeTiming();
        benchmark::DoNotOptimize(queue->enqueue(QStringLiteral("call-last"), body));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnqueuePlain)->Arg(1)->Arg(50)->Arg(199)->Iterations(300)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
