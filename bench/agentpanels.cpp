// What the statistics strip and the line block cost on the GUI thread: reading the platform's
// replies into values, and reading the line page's texts, which run the number presentation at
// every read; the screens must never wait on either.
#include "core/agent/AgentStats.h"
#include "core/agent/ILineDetailsSource.h"
#include "core/agent/LineDetailsCore.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kStatsReply =
    R"({"data": {"availability": "Wrap-Up", "callsToday": "37", "connected_calls": 21, "connectRate": "0.57",
        "talkTime": "1:42:10", "targets": [{"progress": {"talkSec": {"value": 6130, "target": 14400},
        "calls": {"value": 37, "target": 60, "ratio": 0.6166}}}]}})";

QByteArray lineReply(int numbers) {
    QByteArray json = R"({"displayName": "Sales line", "extension": "204", "numbers": [)";
    for (int i = 0; i < numbers; ++i)
        json += (i ? ","_ba : ""_ba) + R"({"number": "+1555012)" + QByteArray::number(3000 + i) + R"(", "label": "Main"})";
    json += R"(], "callerIds": [)";
    for (int i = 0; i < numbers; ++i)
        json += (i ? ","_ba : ""_ba) + R"({"number": "+3314567)" + QByteArray::number(1000 + i) + R"(", "default": )" +
                (i == 1 ? "true" : "false") + "}";
    return json + "]}";
}

// Answers every fetch at once with the reply of the benchmark.
class ReplyingSource : public ILineDetailsSource {
public:
    explicit ReplyingSource(QByteArray reply) : m_reply(std::move(reply)) {}
    void fetch(Callback callback) override { callback(true, m_reply); }

private:
    QByteArray m_reply;
};

void BM_AgentStatsFromReply(benchmark::State &state) {
    for (auto _ : state) {
        const AgentStats stats = AgentStats::fromJson(QJsonDocument::fromJson(kStatsReply).object());
        benchmark::DoNotOptimize(stats.progressLabel);
    }
}
BENCHMARK(BM_AgentStatsFromReply);

void BM_AgentStatsCacheRoundTrip(benchmark::State &state) {
    const AgentStats stats = AgentStats::fromJson(QJsonDocument::fromJson(kStatsReply).object());
    for (auto _ : state) {
        const QByteArray bytes = QJsonDocument(stats.toJson()).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(AgentStats::fromJson(QJsonDocument::fromJson(bytes).object()) == stats);
    }
}
BENCHMARK(BM_AgentStatsCacheRoundTrip);

// Every text of the line block once, as the page binds them, for a line of n numbers and n
// caller IDs.
void BM_LinePageRead(benchmark::State &state) {
    ReplyingSource source(lineReply(int(state.range(0))));
    LineDetailsCore::Options options;
    options.countryIso = u"US"_s;
    LineDetailsCore line(&source, options);
    line.refresh();
    for (auto _ : state) {
        benchmark::DoNotOptimize(line.displayNameText());
        benchmark::DoNotOptimize(line.extensionText());
        benchmark::DoNotOptimize(line.yourNumbersText());
        benchmark::DoNotOptimize(line.primaryNumberText());
        benchmark::DoNotOptimize(line.callerIdText());
        benchmark::DoNotOptimize(line.defaultCallerIdText());
    }
}
BENCHMARK(BM_LinePageRead)->Arg(1)->Arg(5)->Arg(20);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
