// The calls tab over a history of 10,000 calls beside an empty one, in the tests' stand-in main
// window under an X server (run it with xvfb-run): a search typed a key at a time, each text as
// it settles up to the frame that shows its rows (median and 99th percentile over
// RURU_BENCH_ROUNDS rounds, 5 by default), and, while the history scrolls step by step, the time
// from each step to the frame that shows it. Aim: two 16 ms frames for a keystroke, scrolling
// frames within 16 ms.
#include "bench/CallsTabBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Figures {
    double searchMedianMs = 0;
    double searchP99Ms = 0;
    double scrollMedianMs = 0;
    double scrollP99Ms = 0;
};

class CallsTabFrames : public CallsTabBench {
public:
    bool run(int entries, Figures *figures) {
        if (!openCallsTab(entries))
            return false;
        // The search as it settles after each key (the rows change at once) up to the frame
        // that shows them, then the text cleared.
        const QString typed = u"7000123"_s;
        std::vector<double> keystrokes;
        for (int round = 0; round < GuiSlices::setting("RURU_BENCH_ROUNDS", 5); ++round) {
            for (int length = 1; length <= typed.size(); ++length) {
                const double ms = toFrame([&] { m_model->setProperty("filterText", typed.left(length)); });
                if (ms < 0)
                    return stop("no frame showed the search's rows");
                keystrokes.push_back(ms);
                // Each keystroke's figure, so that a p99 names the text it came from.
                fprintf(stderr, "round %d \"%s\": to frame %.1f ms, %d rows shown (at %.3f s)\n", round,
                        qPrintable(typed.left(length)), ms, m_list->property("count").toInt(), lastChangeAtMs / 1e3);
            }
            if (entries > 0 && m_list->property("count").toInt() == 0)
                return stop("the search found no rows");
            const double cleared = toFrame([&] { m_model->setProperty("filterText", QString()); });
            if (cleared < 0)
                return stop("no frame showed the whole history again");
            fprintf(stderr, "round %d cleared: to frame %.1f ms\n", round, cleared);
            QTest::qWait(200);
        }
        figures->searchMedianMs = GuiSlices::percentile(keystrokes, 0.5);
        figures->searchP99Ms = GuiSlices::percentile(keystrokes, 0.99);
        QTest::qWait(500);

        // Scrolling: one step of 40 pixels at a time from the top of the history, each up to
        // the frame that shows it; the pages that the end of the list adds are part of it. (The
        // cleared search leaves the view at the end of its first page.)
        if (toFrame([&] { QMetaObject::invokeMethod(m_list, "positionViewAtBeginning"); }) < 0)
            return stop("no frame showed the top of the history");
        QTest::qWait(200);
        std::vector<double> frames;
        for (int step = 0; step < 300; ++step) {
            const double ms = toFrame([&] {
                m_list->setProperty("contentY", m_list->property("contentY").toReal() + 40);
                QMetaObject::invokeMethod(m_list, "returnToBounds");
            });
            if (ms < 0)
                return stop("no frame showed a scroll step");
            frames.push_back(ms);
            // Each step's figure with the rows the page holds then: a slow step that grew the
            // page is told from one that did not.
            fprintf(stderr, "scroll %d: to frame %.2f ms, %d rows in the page, at %.0f px\n", step, ms,
                    m_list->property("count").toInt(), m_list->property("contentY").toReal());
        }
        figures->scrollMedianMs = GuiSlices::percentile(frames, 0.5);
        figures->scrollP99Ms = GuiSlices::percentile(frames, 0.99);
        closeCallsTab();
        return true;
    }
};

void BM_CallsTabFrames(benchmark::State &state) {
    const int entries = int(state.range(0));
    for (auto _ : state) {
        Figures figures;
        CallsTabFrames bench;
        if (!bench.run(entries, &figures)) {
            state.SkipWithError(bench.failure.c_str());
            return;
        }
        state.counters["keystroke_to_frame_median_ms"] = figures.searchMedianMs;
        state.counters["keystroke_to_frame_p99_ms"] = figures.searchP99Ms;
        state.counters["scroll_frame_median_ms"] = figures.scrollMedianMs;
        state.counters["scroll_frame_p99_ms"] = figures.scrollP99Ms;
    }
}
// One application per process: run each size in its own process (--benchmark_filter=/10000).
BENCHMARK(BM_CallsTabFrames)->Arg(0)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
