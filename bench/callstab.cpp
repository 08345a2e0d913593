// The calls tab over a history of 10,000 calls beside an empty one, in the tests' stand-in main
// window under an X server (run it with xvfb-run): the time from a settled search to the frame
// that shows its rows, and, while the history scrolls step by step, the time from each step to
// the frame that shows it (median and 99th percentile). Aim: one 16 ms frame for the search,
// scrolling frames within 16 ms.
#include "bench/SignedInBench.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSortFilterProxyModel>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
QQuickItem *findItem(QQuickItem *item, const QString &name) {
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

struct Figures {
    double searchToFrameMs = 0;
    double scrollMedianMs = 0;
    double scrollP99Ms = 0;
};

class CallsTabFrames : private SignedInBench {
public:
    // Where the set-up stopped, for the benchmark's error.
    std::string failure;

    bool run(int entries, Figures *figures) {
        if (!startApp(u"rurucallstabbench"_s))
            return stop("the application did not start");
        const QSharedPointer<App> &app = m_app;
        const bool seeded = inSdk([&] {
            std::vector<tavrel::TestControl::SeededCallLog> seeds;
            const time_t now = time(nullptr);
            for (int i = 0; i < entries; ++i)
                seeds.push_back({i % 3 ? tavrel::Call::Dir::Incoming : tavrel::Call::Dir::Outgoing,
                                 "sip:" + std::to_string(7000000 + i) + "@example.org",
                                 i % 5 ? tavrel::Call::Status::Success : tavrel::Call::Status::Missed, now - 1000 - i * 60,
                                 i % 5 ? 30 : 0});
            return entries == 0 || tavrel::TestControl::addCallLogs(m_core, seeds);
        });
        if (!seeded)
            return stop("the history could not be seeded");
        if (auto *mainWindow = qobject_cast<QWindow *>(app->getMainWindow()))
            mainWindow->hide();
        QQmlComponent component(app->getEngine(), QUrl(u"qrc:/bench/CallsTabTestWindow.qml"_s));
        auto *window = qobject_cast<QQuickWindow *>(component.create());
        if (!window)
            return stop(qPrintable(u"the window could not be made: "_s + component.errorString()));
        if (!QTest::qWaitForWindowExposed(window))
            return stop("the window was not shown");
        QQuickItem *list = nullptr;
        if (!QTest::qWaitFor([&] { return (list = findItem(window->contentItem(), u"callHistoryListView"_s)); }, 20000))
            return stop("no history list");
        auto *model = list->property("model").value<QObject *>();
        if (!model)
            return stop("the history list has no model");
        QMetaObject::invokeMethod(model, "reload");
        if (!QTest::qWaitFor([&] { return !list->property("loading").toBool(); }, 60000))
            return stop("the history did not load");
        // The reload answers from the SDK thread, and the first rows are shown before the
        // history is whole: wait for every entry behind the page.
        auto *paged = qobject_cast<QSortFilterProxyModel *>(model);
        if (!paged || !paged->sourceModel())
            return stop("the history list's model is not a paged view");
        if (!QTest::qWaitFor([&] { return paged->sourceModel()->rowCount() == entries; }, 120000))
            return stop(qPrintable(u"the history holds %1 of %2 entries"_s.arg(paged->sourceModel()->rowCount()).arg(entries)));
        QTest::qWait(2000); // first frames, fonts

        // A frame shows a change when the scene was synchronised after it: the GUI thread is
        // blocked during the synchronisation, so a frame already under way when the change was
        // made does not count. The times are taken on the render thread.
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> changedAt{-1}, syncedAt{-1}, shownAt{-1};
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] {
            if (changedAt >= 0 && syncedAt < 0)
                syncedAt = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            if (syncedAt >= 0 && shownAt < 0)
                shownAt = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        // Makes the change and waits for the frame that shows it: milliseconds, or -1.
        auto toFrame = [&](const std::function<void()> &change) -> double {
            shownAt = -1;
            syncedAt = -1;
            changedAt = clock.nsecsElapsed();
            change();
            window->requestUpdate();
            if (!QTest::qWaitFor([&] { return shownAt >= 0; }, 10000))
                return -1;
            const double ms = double(shownAt - changedAt) / 1e6;
            changedAt = -1;
            return ms;
        };

        // The search as it settles: the filter text set (the rows change at once), up to the
        // frame that shows them.
        figures->searchToFrameMs = toFrame([&] { model->setProperty("filterText", u"70001"_s); });
        if (figures->searchToFrameMs < 0)
            return stop("no frame showed the search's rows");
        if (entries > 0 && list->property("count").toInt() == 0)
            return stop(qPrintable(u"the search found no rows (%1 rows shown of %2 found, filter \"%3\", limit %4)"_s
                                       .arg(paged->rowCount())
                                       .arg(paged->sourceModel()->rowCount())
                                       .arg(model->property("filterText").toString())
                                       .arg(model->property("maxDisplayItems").toInt())));
        if (toFrame([&] { model->setProperty("filterText", QString()); }) < 0)
            return stop("no frame showed the whole history again");
        QTest::qWait(500);

        // Scrolling: one step of 40 pixels at a time, each up to the frame that shows it; the
        // pages that the end of the list adds are part of it.
        std::vector<double> frames;
        for (int step = 0; step < 300; ++step) {
            const double ms = toFrame([&] {
                list->setProperty("contentY", list->property("contentY").toReal() + 40);
                QMetaObject::invokeMethod(list, "returnToBounds");
            });
            if (ms < 0)
                return stop("no frame showed a scroll step");
            frames.push_back(ms);
        }
        QObject::disconnect(window, &QQuickWindow::beforeSynchronizing, window, nullptr);
        QObject::disconnect(window, &QQuickWindow::frameSwapped, window, nullptr);
        figures->scrollMedianMs = percentile(frames, 0.5);
        figures->scrollP99Ms = percentile(frames, 0.99);
        delete window;
        stopApp();
        return true;
    }

private:
    bool stop(const char *why) {
        failure = why;
        return false;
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
        state.counters["search_to_frame_ms"] = figures.searchToFrameMs;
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
