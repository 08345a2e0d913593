// The calls tab over a history of 10,000 calls beside an empty one, in the tests' stand-in main
// window under an X server (run it with xvfb-run): the time from a settled search to the frame
// that shows its rows, and the frame times while the history scrolls (median and 99th
// percentile). Aim: one 16 ms frame for the search, scrolling frames within 16 ms.
#include "bench/SignedInBench.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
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
    bool run(int entries, Figures *figures) {
        if (!startApp(u"rurucallstabbench"_s))
            return false;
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
            return false;
        if (auto *mainWindow = qobject_cast<QWindow *>(app->getMainWindow()))
            mainWindow->hide();
        QQmlComponent component(app->getEngine(), QUrl(u"qrc:/bench/CallsTabTestWindow.qml"_s));
        auto *window = qobject_cast<QQuickWindow *>(component.create());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        QQuickItem *list = nullptr;
        if (!QTest::qWaitFor([&] { return (list = findItem(window->contentItem(), u"callHistoryListView"_s)); }, 20000))
            return false;
        auto *model = list->property("model").value<QObject *>();
        if (!model)
            return false;
        QMetaObject::invokeMethod(model, "reload");
        if (!QTest::qWaitFor([&] { return !list->property("loading").toBool(); }, 60000))
            return false;
        QTest::qWait(2000); // first frames, fonts

        // The search as it settles: the filter text set, up to the frame after the new rows.
        QElapsedTimer clock;
        bool rowsChanged = false;
        qint64 shownAt = -1;
        const auto reset = QObject::connect(model, SIGNAL(modelReset()), window, SLOT(requestUpdate()));
        QMetaObject::Connection changed = QObject::connect(qobject_cast<QAbstractItemModel *>(model),
                                                           &QAbstractItemModel::modelReset, [&] { rowsChanged = true; });
        QMetaObject::Connection swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            if (rowsChanged && shownAt < 0)
                shownAt = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        clock.start();
        model->setProperty("filterText", u"70001"_s);
        if (!QTest::qWaitFor([&] { return shownAt >= 0; }, 10000))
            return false;
        figures->searchToFrameMs = shownAt / 1e6;
        QObject::disconnect(reset);
        QObject::disconnect(changed);
        QObject::disconnect(swapped);
        model->setProperty("filterText", QString());
        QTest::qWait(500);

        // Scrolling: one step per frame, the time between frames recorded.
        std::vector<double> frames;
        qint64 last = -1;
        QElapsedTimer frameClock;
        frameClock.start();
        swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            const qint64 now = frameClock.nsecsElapsed();
            if (last >= 0)
                frames.push_back((now - last) / 1e6);
            last = now;
        }, Qt::DirectConnection);
        for (int step = 0; step < 300; ++step) {
            list->setProperty("contentY", list->property("contentY").toReal() + 40);
            QMetaObject::invokeMethod(list, "returnToBounds");
            window->requestUpdate();
            QTest::qWait(16);
        }
        QObject::disconnect(swapped);
        figures->scrollMedianMs = percentile(frames, 0.5);
        figures->scrollP99Ms = percentile(frames, 0.99);
        delete window;
        stopApp();
        return true;
    }
};

void BM_CallsTabFrames(benchmark::State &state) {
    const int entries = int(state.range(0));
    for (auto _ : state) {
        Figures figures;
        CallsTabFrames bench;
        if (!bench.run(entries, &figures)) {
            state.SkipWithError("the application or the window could not be set up");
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
