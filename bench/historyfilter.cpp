// The call-history filter over a whole history of 10,000 rows, by kind and by search text, as
// one pass of the history view's filter does after a change of tab or of search text; the
// figure to compare with one 16 ms frame. The filter is made once per text, as the view does.
#include "model/history/RowFilter.h"

#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

struct Row {
    bool missed;
    bool notConnected;
    QString name;
    QString address;
};

const QList<Row> &history() {
    static const QList<Row> rows = [] {
        QList<Row> made;
        made.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            const QString number = QStringLiteral("+3361%1").arg(i * 7919 % 10000000, 7, 10, QLatin1Char('0'));
            made.append({i % 5 == 0, i % 3 == 0, i % 3 == 0 ? number : QStringLiteral("Contact Nº %1").arg(i),
                         QStringLiteral("sip:%1@pbx.example.com").arg(number)});
        }
        return made;
    }();
    return rows;
}

void filterPass(benchmark::State &state, int type, const QString &text) {
    const QList<Row> &rows = history();
    for (auto _ : state) {
        const CallHistory::RowFilter filter(type, text);
        int shown = 0;
        for (const Row &row : rows)
            shown += filter.accepts(row.missed, row.notConnected, row.name, row.address);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows"] = double(rows.size());
}

void BM_KindOnly(benchmark::State &state) {
    filterPass(state, int(CallHistory::Filtering::NotConnected), QString());
}
void BM_TextAll(benchmark::State &state) {
    filterPass(state, int(CallHistory::Filtering::All), QStringLiteral("pbx.example"));
}
void BM_TextMissed(benchmark::State &state) {
    filterPass(state, int(CallHistory::Filtering::Missed), QStringLiteral("nº 12"));
}

} // namespace

BENCHMARK(BM_KindOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextMissed)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
