// The calls tab's search over a history of 10,000 calls, typed key by key into its search field
// in the tests' stand-in main window under an X server (run it with xvfb-run): the time from each
// key press to the frame that shows its rows (median and 99th percentile over RURU_BENCH_ROUNDS
// rounds, 5 by default), and a change of the kind tab (all, missed, not connected) up to its
// frame, first with the field's wait for more keys left out (the search's own cost, against two
// 16 ms frames), then with it kept, as the user waits: the search bar's 300 ms after the last
// key, which the screens' rules set, then the search and its frame (key_to_rows_*, and the part
// past the wait, past_wait_*). BM_FilterPass* is one pass of the history's row filter over 10,000 rows on its
// own, the floor of a keystroke.
#include "bench/CallsTabBench.h"
#include "model/history/RowFilter.h"

#include <QEventLoop>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

class HistorySearchFrames : public CallsTabBench {
    // Until the search text differs from the one before, in a loop that sleeps until something
    // comes (QTest::qWaitFor sleeps 10 ms between its looks, which the frame would wait for).
    bool waitForSearch(const QString &before) {
        if (m_model->property("filterText").toString() == before) {
            QEventLoop settled;
            const QMetaObject::Connection ending =
                QObject::connect(m_model, SIGNAL(filterTextChanged()), &settled, SLOT(quit()));
            QTimer::singleShot(5000, &settled, &QEventLoop::quit);
            settled.exec();
            QObject::disconnect(ending);
        }
        return m_model->property("filterText").toString() != before;
    }

public:
    bool run(benchmark::State &state) {
        if (!openCallsTab(10000))
            return false;
        QQuickItem *field = findItem(m_window->contentItem(), u"historySearchBarInput"_s);
        QQuickItem *searchBar = findItem(m_window->contentItem(), u"historySearchBar"_s);
        QObject *delay = searchBar ? searchBar->findChild<QObject *>(u"delayTimer"_s) : nullptr;
        QQuickItem *tabs = findItem(m_window->contentItem(), u"historyFilterTabs"_s);
        if (!field || !delay || !tabs)
            return stop("no search field, search delay or kind tabs");
        m_window->requestActivate();
        if (!QTest::qWaitForWindowActive(m_window.get(), 5000))
            return stop("the window did not become active");
        field->forceActiveFocus();
        // The field waits for more keys before it searches: first left out (the search's cost
        // alone), then kept (the wait the user has). One application per process: both in one.
        const int wait = delay->property("interval").toInt();
        for (const bool waitKept : {false, true}) {
            delay->setProperty("interval", waitKept ? wait : 0);
            if (!measure(state, tabs, waitKept, wait))
                return false;
        }
        closeCallsTab();
        return true;
    }

private:
    bool measure(benchmark::State &state, QQuickItem *tabs, bool waitKept, int wait) {
        const QString typed = u"7000123"_s;
        std::vector<double> keystrokes;
        std::vector<double> kinds;
        std::vector<double> pastWait;
        for (int round = 0; round < GuiSlices::setting("RURU_BENCH_ROUNDS", 5); ++round) {
            for (const QChar key : typed) {
                const QString before = m_model->property("filterText").toString();
                if (waitKept) {
                    // From the key to the search it settles on, then to the frame that shows
                    // its rows: frames drawn meanwhile (the typed letter, the cursor) show none.
                    const qint64 pressedAt = m_clock.nsecsElapsed();
                    QTest::keyClick(m_window.get(), key.toLatin1());
                    if (!waitForSearch(before))
                        return stop("a key changed no search");
                    const double settledMs = double(m_clock.nsecsElapsed() - pressedAt) / 1e6;
                    const double frameMs = toFrame([] {});
                    if (frameMs < 0)
                        return stop("no frame showed a search's rows");
                    keystrokes.push_back(settledMs + frameMs);
                    pastWait.push_back(settledMs + frameMs - wait);
                    fprintf(stderr, "round %d \"%s\": key to rows %.1f ms (settled %.1f ms), %d rows shown\n", round,
                            qPrintable(m_model->property("filterText").toString()), keystrokes.back(), settledMs,
                            m_list->property("count").toInt());
                    continue;
                }
                const double ms = toFrame([&] {
                    QTest::keyClick(m_window.get(), key.toLatin1());
                    // The search settles on the field's timer: the frame that counts comes after
                    // it. Waited for in a loop that sleeps until something comes (QTest::qWaitFor
                    // sleeps 10 ms between its looks, which the frame would wait for).
                    waitForSearch(before);
                });
                if (ms < 0 || m_model->property("filterText").toString() == before)
                    return stop("a key changed no search");
                keystrokes.push_back(ms);
                // Each key's figure, so that a p99 names the text it came from.
                fprintf(stderr, "round %d \"%s\": to frame %.1f ms, %d rows shown (at %.3f s)\n", round,
                        qPrintable(m_model->property("filterText").toString()), ms,
                        m_list->property("count").toInt(), lastChangeAtMs / 1e3);
            }
            // A list that lives through the loop: an initializer list chosen by "?:" would leave
            // its elements to a temporary gone before the first round.
            static const QList<int> allKinds{1, 2, 0};
            for (const int kind : waitKept ? QList<int>() : allKinds) {
                const double ms = toFrame([&] { tabs->setProperty("currentIndex", kind); });
                if (ms < 0)
                    return stop("no frame showed a kind's rows");
                kinds.push_back(ms);
                fprintf(stderr, "round %d kind %d: to frame %.1f ms, %d rows shown\n", round, kind, ms,
                        m_list->property("count").toInt());
            }
            for (int i = 0; i < typed.size(); ++i)
                QTest::keyClick(m_window.get(), Qt::Key_Backspace);
            if (!QTest::qWaitFor([&] { return m_model->property("filterText").toString().isEmpty(); }, 5000))
                return stop("the search was not cleared");
            QTest::qWait(300);
        }
        if (waitKept) {
            state.counters["wait_ms"] = wait;
            state.counters["key_to_rows_median_ms"] = GuiSlices::percentile(keystrokes, 0.5);
            state.counters["key_to_rows_p99_ms"] = GuiSlices::percentile(keystrokes, 0.99);
            state.counters["past_wait_median_ms"] = GuiSlices::percentile(pastWait, 0.5);
            state.counters["past_wait_p99_ms"] = GuiSlices::percentile(pastWait, 0.99);
        } else {
            state.counters["keystroke_to_frame_median_ms"] = GuiSlices::percentile(keystrokes, 0.5);
            state.counters["keystroke_to_frame_p99_ms"] = GuiSlices::percentile(keystrokes, 0.99);
            state.counters["kind_to_frame_median_ms"] = GuiSlices::percentile(kinds, 0.5);
            state.counters["kind_to_frame_p99_ms"] = GuiSlices::percentile(kinds, 0.99);
        }
        return true;
    }
};

void BM_HistorySearchFrames(benchmark::State &state) {
    for (auto _ : state) {
        HistorySearchFrames bench;
        if (!bench.run(state)) {
            state.SkipWithError(bench.failure.c_str());
            return;
        }
    }
}
BENCHMARK(BM_HistorySearchFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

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

void BM_FilterPassKindOnly(benchmark::State &state) {
    filterPass(state, int(CallHistory::Filtering::NotConnected), QString());
}
void BM_FilterPassTextAll(benchmark::State &state) {
    filterPass(state, int(CallHistory::Filtering::All), QStringLiteral("pbx.example"));
}
void BM_FilterPassTextMissed(benchmark::State &state) {
    filterPass(state, int(CallHistory::Filtering::Missed), QStringLiteral("nº 12"));
}

} // namespace

BENCHMARK(BM_FilterPassKindOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPassTextAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPassTextMissed)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
