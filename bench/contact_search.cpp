// A contact search typed a key at a time over 10,000 stored contacts, shown in the all-contacts
// list in a window of its own under an X server (run it with xvfb-run). First, for each
// keystroke, the time from the settled search text to the frame that shows its rows, and the
// GUI thread's longest busy slice meanwhile, against one 16 ms frame (median and p99 over
// RURU_BENCH_ROUNDS rounds, 5 by default); the waits for more keys are left out: the text is set
// as it settles. Then the keys pressed in a search bar over the list, as on the contacts page,
// each from the key to the frame that shows its rows (key_to_rows_*): the bar's 300 ms and the
// list's 300 ms after the last key, which the screens' rules set, then the search and its frame
// (past_wait_*; 2 rounds by default). Figures, not a pass or fail.
#include "bench/GuiSlices.h"
#include "bench/SignedInBench.h"
#include "core/search/MagicSearchProxy.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace GuiSlices;

class ContactSearchFrames : private SignedInBench {
public:
    std::string failure;

    bool run(benchmark::State &state) {
        const int contacts = setting("RURU_BENCH_CONTACTS", 10000);
        if (!startApp(u"rurucontactsearchbench"_s))
            return stop("the application did not start");
        inSdk([&] {
            auto list = ToolModel::getAppFriendList();
            for (int i = 0; i < contacts; ++i) {
                auto contact = m_core->createFriend();
                const std::string name = "Marker Contact " + std::to_string(i);
                contact->edit();
                contact->createVcard(name);
                contact->setName(name);
                contact->addAddress(m_core->interpretUrl("sip:contact" + std::to_string(i) + "@example.org", false));
                contact->done();
                list->addFriend(contact);
            }
        });
        waitSdkIdle();
        if (auto *mainWindow = qobject_cast<QWindow *>(m_app->getMainWindow()))
            mainWindow->hide();
        // The settled searches, then the keys in a search bar; one application per process: both
        // in one.
        for (const bool waitKept : {false, true})
            if (!measure(state, waitKept))
                return false;
        stopApp();
        return true;
    }

private:
    bool measure(benchmark::State &state, bool waitKept) {
        QQmlComponent component(m_app->getEngine());
        if (waitKept)
            component.setData("import QtQuick\nimport Tavrel\n"
                              "Window { width: 600; height: 800; visible: true; color: DefaultStyle.surfaceCanvas\n"
                              "  SearchBar { id: bar; objectName: \"bar\"; width: parent.width; focus: true }\n"
                              "  AllContactListView { objectName: \"list\"; anchors.top: bar.bottom; width: parent.width;\n"
                              "    anchors.bottom: parent.bottom; showActions: true; searchBarText: bar.text } }",
                              QUrl(u"qrc:/bench/ContactSearchBench.qml"_s));
        else
            component.setData("import QtQuick\nimport Tavrel\n"
                              "Window { width: 600; height: 800; visible: true; color: DefaultStyle.surfaceCanvas\n"
                              "  AllContactListView { objectName: \"list\"; anchors.fill: parent; showActions: true } }",
                              QUrl(u"qrc:/bench/ContactSearchBench.qml"_s));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            return stop(qPrintable(component.errorString()));
        QQuickItem *list = window->findChild<QQuickItem *>(u"list"_s);
        auto *proxy = list ? list->property("mainModel").value<MagicSearchProxy *>() : nullptr;
        if (!proxy || !QTest::qWaitForWindowExposed(window.get()))
            return stop("no list shown");
        if (!QTest::qWaitFor([&] { return !list->property("loading").toBool() && list->property("count").toInt() > 0; },
                             120000))
            return stop("the list never showed its first rows");
        QTest::qWait(1000);

        // A frame shows the rows when the scene was synchronised after they were installed.
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> installedAt{-1}, syncedAt{-1}, shownAt{-1};
        QObject::connect(proxy, &MagicSearchProxy::resultsProcessed, window.get(), [&] {
            if (installedAt < 0)
                installedAt = clock.nsecsElapsed();
            // An answer that changes no row draws nothing of its own: a frame is asked for (of
            // the scene graph's loop, which swaps it), so that the wait ends at the first frame
            // that could show it.
            window->update();
        });
        QObject::connect(window.get(), &QQuickWindow::beforeSynchronizing, window.get(), [&] {
            if (installedAt >= 0 && syncedAt < 0)
                syncedAt = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        // The wait for the frame: an event loop that sleeps until something comes, as the
        // application's does. QTest::qWaitFor sleeps 10 ms between its looks, and that sleep
        // counted as the GUI thread's longest stretch (no tick of the busy-slice timer in it).
        QEventLoop *waitForFrame = nullptr;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
            if (syncedAt >= 0 && shownAt < 0) {
                shownAt = clock.nsecsElapsed();
                QMetaObject::invokeMethod(window.get(), [&] {
                    if (waitForFrame && shownAt >= 0)
                        waitForFrame->quit();
                }, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);

        BusySlices slices;
        std::vector<double> answers;
        std::vector<double> longest;
        std::vector<double> longestCpu;
        const QString typed = u"marker contact 4711"_s;
        // The waits the screens' rules set between the last key and the search: the bar's and
        // the list's.
        int waits = 0;
        if (waitKept) {
            QQuickItem *bar = window->findChild<QQuickItem *>(u"bar"_s);
            QObject *barDelay = bar ? bar->findChild<QObject *>(u"delayTimer"_s) : nullptr;
            QObject *listDelay = list->findChild<QObject *>(u"searchDelay"_s);
            QQuickItem *field = bar ? window->findChild<QQuickItem *>(u"barInput"_s) : nullptr;
            if (!barDelay || !listDelay || !field)
                return stop("no search bar, field or waits");
            waits = barDelay->property("interval").toInt() + listDelay->property("interval").toInt();
            window->requestActivate();
            if (!QTest::qWaitForWindowActive(window.get(), 5000))
                return stop("the window did not become active");
            field->forceActiveFocus();
        }
        for (int round = 0; round < setting("RURU_BENCH_ROUNDS", waitKept ? 2 : 5); ++round) {
            for (int length = 1; length <= typed.size(); ++length) {
                installedAt = syncedAt = shownAt = -1;
                slices.reset();
                const qint64 typedAt = clock.nsecsElapsed();
                if (waitKept)
                    QTest::keyClick(window.get(), typed.at(length - 1).toLatin1());
                else
                    list->setProperty("searchText", typed.left(length));
                window->requestUpdate();
                if (shownAt < 0) {
                    GuiSlices::waitInSleepingLoop(waitForFrame, 600000);
                }
                if (shownAt < 0)
                    return stop("no frame showed a search's rows");
                answers.push_back(double(shownAt - typedAt) / 1e6);
                longest.push_back(slices.longestMs());
                longestCpu.push_back(slices.longestCpuMs());
                // Each keystroke on the standard error: a p99 names the keystroke it came from.
                fprintf(stderr,
                        "round %d \"%s\": to frame %.1f ms, longest GUI slice %.1f ms, %.1f ms of it on a core (%.6f "
                        "to %.6f)\n",
                        round, qPrintable(typed.left(length)), answers.back(), longest.back(), longestCpu.back(),
                        slices.longestFrom(), slices.longestTo());
            }
            if (waitKept) {
                for (int i = 0; i < typed.size(); ++i)
                    QTest::keyClick(window.get(), Qt::Key_Backspace);
                QTest::qWait(700);
            } else {
                list->setProperty("searchText", u"*"_s);
            }
            if (!QTest::qWaitFor([&] { return !list->property("loading").toBool(); }, 60000))
                return stop("the whole list did not come back");
            QTest::qWait(300);
        }
        QObject::disconnect(proxy, nullptr, window.get(), nullptr);
        QObject::disconnect(window.get(), nullptr, window.get(), nullptr);
        if (waitKept) {
            std::vector<double> pastWait;
            for (const double answer : answers)
                pastWait.push_back(answer - waits);
            state.counters["wait_ms"] = waits;
            state.counters["key_to_rows_median_ms"] = percentile(answers, 0.5);
            state.counters["key_to_rows_p99_ms"] = percentile(answers, 0.99);
            state.counters["past_wait_median_ms"] = percentile(pastWait, 0.5);
            state.counters["past_wait_p99_ms"] = percentile(pastWait, 0.99);
        } else {
            state.counters["keystroke_to_frame_median_ms"] = percentile(answers, 0.5);
            state.counters["keystroke_to_frame_p99_ms"] = percentile(answers, 0.99);
            state.counters["longest_gui_slice_median_ms"] = percentile(longest, 0.5);
            state.counters["longest_gui_slice_p99_ms"] = percentile(longest, 0.99);
            // The thread's processor time in each keystroke's longest stretch.
            state.counters["longest_gui_slice_cpu_median_ms"] = percentile(longestCpu, 0.5);
            state.counters["longest_gui_slice_cpu_p99_ms"] = percentile(longestCpu, 0.99);
            state.counters["keystrokes"] = double(answers.size());
        }
        window.reset();
        return true;
    }

    bool stop(const char *why) {
        failure = why;
        return false;
    }
};

void BM_ContactSearchFrames(benchmark::State &state) {
    for (auto _ : state) {
        ContactSearchFrames bench;
        if (!bench.run(state)) {
            state.SkipWithError(bench.failure.c_str());
            return;
        }
    }
}
BENCHMARK(BM_ContactSearchFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
