// The all-contacts list over 10,000 stored contacts, one in four with a picture, in a window of
// its own under an X server (run it with xvfb-run): the time from the list's creation to the
// frame that shows its first rows (the first frame whose scene was synchronised with them), with
// where that time goes (phase_*: see FirstRowsPhases), and each scroll step's time to the frame that shows it, from
// the top to the end, paging as it goes (median and 99th percentile), and the process's resident memory once
// it has scrolled there, with the allocator's bytes in use and freed but kept, and before the list
// was made (the contacts stored). Aim: scrolling frames within 16.7 ms.
#include "bench/GuiSlices.h"
#include "bench/SignedInBench.h"
#include "core/search/MagicSearchProxy.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "tool/paths/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
double percentileOf(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}
// The process's resident set now, in MB (Linux: VmRSS of /proc/self/status); 0 unknown.
double residentMb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The allocator's view of all threads' heaps now (glibc), in MB: what the program holds, and
// what it freed that the allocator keeps mapped (resident once touched).
struct HeapFigures {
    double inUseMb = 0;
    double freeMb = 0;
};
HeapFigures heapNow() {
    const struct mallinfo2 info = mallinfo2();
    return {double(info.uordblks + info.hblkhd) / 1048576.0, double(info.fordblks) / 1048576.0};
}

// Where the time to the first rows goes, each a moment from the list's creation: the window and
// its documents made (create() returned), the first search asked once the search object is made
// on the SDK thread (searchStarted), the answer's first rows in the list
// (firstRowsInstalled, or resultsProcessed for an answer too small to send them ahead), then the
// frame that shows them: its start (the window's update request, before the views lay out and
// make their rows in its polish), its polish done (afterAnimating: the software loop emits it
// after the polish), its scene synchronised and rendered, and its swap.
struct FirstRowsPhases {
    double createdMs = -1;
    double searchAskedMs = -1;
    double rowsInMs = -1;
    double frameStartMs = -1;
    double polishedMs = -1;
    double syncedMs = -1;
    double renderedMs = -1;
    // The GUI thread's processor time in that polish: under load, the rest of the phase is the
    // thread waiting for a core.
    double rowsMadeCpuMs = -1;
    int itemsMade = 0;
};

// The calling thread's processor time, in milliseconds.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct ListFigures {
    double firstRowsMs = 0;
    FirstRowsPhases phases;
    double scrollMedianMs = 0;
    double scrollP99Ms = 0;
    int rowsReached = 0;
    bool reachedEnd = false;
    int frames = 0;
    double residentMb = 0;
    // Once the contacts are stored and before the list is made: what the contacts themselves
    // hold, without a row of any list.
    double residentBeforeListMb = 0;
    // Before the list is made (the contacts stored, the application idle), once its first rows
    // show and the whole answer is in (a contact object for every contact, a QML handle for the
    // rows in view), and once scrolled (a handle for every contact reached).
    HeapFigures heapBeforeList;
    HeapFigures heapFirstRows;
    HeapFigures heap;
};
// Long enough for 10,000 contacts end to end at a frame a step; a list that stalls still stops.
constexpr qint64 ScrollBudgetMs = 900000;
constexpr int ScrollStepLimit = 20000;

// Hears a window's update requests (the start of each frame of the software scene graph's loop)
// before the window serves them.
class FrameStartFilter : public QObject {
public:
    explicit FrameStartFilter(std::function<void()> started) : m_started(std::move(started)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::UpdateRequest)
            m_started();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_started;
};

class ContactListFrames : private SignedInBench {
    static bool fail(const char *why) {
        qCritical("contact list bench: %s", why);
        return false;
    }

public:
    bool run(int contacts, ListFigures *figures) {
        if (!startApp(u"rurucontactlistbench"_s))
            return fail("the application did not start");
        const QString avatars = Paths::getAvatarsDirPath();
        QDir().mkpath(avatars);
        for (int i = 0; i < 4; ++i) {
            QImage face(256, 256, QImage::Format_RGB32);
            face.fill(QColor::fromHsv(i * 80, 160, 200));
            if (!face.save(QDir(avatars).filePath(u"face%1.png"_s.arg(i))))
                return fail("a picture could not be written");
        }
        inSdk([&] {
            auto list = ToolModel::getAppFriendList();
            for (int i = 0; i < contacts; ++i) {
                auto contact = tavrel::Friend::create();
                const std::string name = "Person " + std::to_string(100000 + i);
                contact->createVcard(name);
                contact->setName(name);
                contact->addAddress(m_core->interpretUrl("sip:" + std::to_string(6000000 + i) + "@example.org", false));
                if (i % 4 == 0)
                    contact->setPhoto("image://avatar/face" + std::to_string(i / 4 % 4) + ".png");
                list->addFriend(contact);
            }
        });
        if (auto *mainWindow = qobject_cast<QWindow *>(m_app->getMainWindow()))
            mainWindow->hide();
        QTest::qWait(1000);
        figures->heapBeforeList = heapNow();
        figures->residentBeforeListMb = residentMb();

        QElapsedTimer clock;
        clock.start();
        QQmlComponent component(m_app->getEngine());
        component.setData("import QtQuick\nimport Tavrel\n"
                          "Window { width: 600; height: 800; visible: true; color: DefaultStyle.surfaceCanvas\n"
                          "  AllContactListView { objectName: \"list\"; anchors.fill: parent; showActions: true } }",
                          QUrl(u"qrc:/bench/ContactListBench.qml"_s));
        auto *window = qobject_cast<QQuickWindow *>(component.create());
        if (!window)
            return fail(qPrintable(component.errorString()));
        FirstRowsPhases &phases = figures->phases;
        const auto now = [&clock] { return clock.nsecsElapsed() / 1e6; };
        phases.createdMs = now();
        QQuickItem *list = window->findChild<QQuickItem *>(u"list"_s);
        if (!list)
            return fail("no list in the window");
        auto *contactsSection = list->property("contactsList").value<QQuickItem *>();
        auto *search = list->property("mainModel").value<MagicSearchProxy *>();
        if (!contactsSection || !search)
            return fail("no section or search in the list");
        // The moments of the phases, heard at once (the signals come on the GUI thread); the
        // frame's moments are the first frame's whose scene shows the rows.
        std::vector<QMetaObject::Connection> phaseLinks;
        const auto markOnce = [&now](double *at) {
            return [at, &now] {
                if (*at < 0)
                    *at = now();
            };
        };
        phaseLinks.push_back(QObject::connect(search, &MagicSearchProxy::searchStarted, window, markOnce(&phases.searchAskedMs)));
        phaseLinks.push_back(QObject::connect(search, &MagicSearchProxy::firstRowsInstalled, window, markOnce(&phases.rowsInMs)));
        phaseLinks.push_back(QObject::connect(search, &MagicSearchProxy::resultsProcessed, window, markOnce(&phases.rowsInMs)));
        // A frame starts at the window's update request, before its polish, where the views
        // make their rows; its moments (and the GUI thread's processor time in its polish) are
        // kept until a frame synchronises with the rows.
        double frameStart = -1;
        double polished = -1;
        double cpuAtFrameStart = 0;
        double cpuAtPolished = 0;
        FrameStartFilter frameStarts([&] {
            if (phases.syncedMs < 0) {
                frameStart = now();
                cpuAtFrameStart = threadCpuMs();
            }
        });
        window->installEventFilter(&frameStarts);
        phaseLinks.push_back(QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
            if (phases.syncedMs < 0) {
                polished = now();
                cpuAtPolished = threadCpuMs();
            }
        }, Qt::DirectConnection));
        phaseLinks.push_back(QObject::connect(window, &QQuickWindow::afterRendering, window, [&] {
            if (phases.syncedMs >= 0 && phases.renderedMs < 0)
                phases.renderedMs = now();
        }, Qt::DirectConnection));
        // Shown: rows in the section, and the list no longer hides them as loading, in the scene
        // a frame synchronised, up to that frame's swap. Read as the scene synchronises, while
        // the GUI thread is blocked (or is the one drawing): the state the frame shows.
        std::atomic_bool syncedWithRows{false};
        std::atomic<qint64> shownAt{-1};
        // The wait for the first rows: an event loop that sleeps until something comes, as the
        // application's does. QTest::qWaitFor sleeps 10 ms between its looks, and whatever came
        // in that sleep (the answer from the SDK thread, the window's update) waited for it.
        QEventLoop waitForRows;
        const QMetaObject::Connection rowsSynced = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] {
            if (!syncedWithRows && contactsSection->property("count").toInt() > 0 && !list->property("loading").toBool()) {
                syncedWithRows = true;
                phases.syncedMs = now();
                phases.frameStartMs = frameStart;
                phases.polishedMs = polished;
                phases.rowsMadeCpuMs = cpuAtPolished - cpuAtFrameStart;
                // The section's items as the frame shows them: its rows and its header.
                if (auto *content = contactsSection->property("contentItem").value<QQuickItem *>())
                    phases.itemsMade = int(content->childItems().size());
            }
        }, Qt::DirectConnection);
        QMetaObject::Connection swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            if (syncedWithRows && shownAt < 0) {
                shownAt = clock.nsecsElapsed();
                // The swap may come from the render thread: the loop is ended from its own.
                QMetaObject::invokeMethod(&waitForRows, &QEventLoop::quit, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);
        QTimer::singleShot(60000, &waitForRows, &QEventLoop::quit);
        if (shownAt < 0)
            waitForRows.exec();
        if (shownAt < 0)
            return fail("no rows shown within a minute");
        figures->firstRowsMs = shownAt / 1e6;
        QObject::disconnect(rowsSynced);
        QObject::disconnect(swapped);
        for (const auto &link : phaseLinks)
            QObject::disconnect(link);
        window->removeEventFilter(&frameStarts);
        QTest::qWait(1000);
        figures->heapFirstRows = heapNow();

        // Scrolling to the end a step at a time, each step's time to the frame that shows it (one
        // synchronised after the step: the GUI thread is blocked while the scene synchronises, so
        // a frame already under way does not count), as the calls tab's bench times its steps.
        // The wait is an event loop that sleeps until something comes, as the application's
        // does; QTest::qWait sleeps 10 ms at a time and paced the steps. Each end of scrolling
        // pages in more rows.
        auto *flick = list->property("flickable").value<QQuickItem *>();
        std::vector<double> frames;
        QElapsedTimer frameClock;
        frameClock.start();
        std::atomic<qint64> changedAt{-1}, syncedAt{-1}, stepShownAt{-1};
        QEventLoop *waitForStep = nullptr;
        const QMetaObject::Connection synced = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] {
            if (changedAt >= 0 && syncedAt < 0)
                syncedAt = frameClock.nsecsElapsed();
        }, Qt::DirectConnection);
        swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            if (syncedAt >= 0 && stepShownAt < 0) {
                stepShownAt = frameClock.nsecsElapsed();
                // The swap may come from the render thread: the wait is ended from its own.
                QMetaObject::invokeMethod(window, [&] {
                    if (waitForStep && stepShownAt >= 0)
                        waitForStep->quit();
                }, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);
        auto *proxy = contactsSection->property("model").value<QObject *>();
        // A list that slows down as it pages still gives its figures: the scroll stops after
        // ScrollBudgetMs and says how far it got.
        QElapsedTimer budget;
        budget.start();
        for (int step = 0; step < ScrollStepLimit; ++step) {
            const qreal end = flick->property("contentHeight").toReal() - flick->height();
            const qreal y = flick->property("contentY").toReal();
            if (y >= end && !proxy->property("haveMore").toBool()) {
                figures->reachedEnd = true;
                break;
            }
            if (budget.elapsed() > ScrollBudgetMs)
                break;
            const qreal next = std::min(end, y + 60);
            if (next <= y) {
                // At the end while the next page comes: nothing to draw, nothing to time.
                QTest::qWait(16);
                continue;
            }
            syncedAt = -1;
            stepShownAt = -1;
            changedAt = frameClock.nsecsElapsed();
            flick->setProperty("contentY", next);
            window->update();
            if (stepShownAt < 0) {
                GuiSlices::waitInSleepingLoop(waitForStep, 10000);
            }
            if (stepShownAt < 0)
                return fail("no frame showed a scroll step");
            frames.push_back(double(stepShownAt - changedAt) / 1e6);
            changedAt = -1;
        }
        QObject::disconnect(synced);
        QObject::disconnect(swapped);
        figures->scrollMedianMs = percentileOf(frames, 0.5);
        figures->scrollP99Ms = percentileOf(frames, 0.99);
        figures->rowsReached = contactsSection->property("count").toInt();
        figures->frames = int(frames.size());
        figures->residentMb = residentMb();
        figures->heap = heapNow();
        delete window;
        stopApp();
        return true;
    }
};

void BM_ContactListFrames(benchmark::State &state) {
    for (auto _ : state) {
        ListFigures figures;
        ContactListFrames bench;
        if (!bench.run(int(state.range(0)), &figures)) {
            state.SkipWithError("the application or the list could not be set up");
            return;
        }
        state.counters["first_rows_ms"] = figures.firstRowsMs;
        const FirstRowsPhases &p = figures.phases;
        // The breakdown, each phase's share (see FirstRowsPhases).
        state.counters["phase_window_ms"] = p.createdMs;
        state.counters["phase_search_ready_ms"] = p.searchAskedMs - p.createdMs;
        state.counters["phase_answer_ms"] = p.rowsInMs - p.searchAskedMs;
        state.counters["phase_to_frame_ms"] = p.frameStartMs - p.rowsInMs;
        state.counters["phase_rows_made_ms"] = p.polishedMs - p.frameStartMs;
        state.counters["phase_rows_made_cpu_ms"] = p.rowsMadeCpuMs;
        state.counters["phase_items_made"] = p.itemsMade;
        state.counters["phase_sync_ms"] = p.syncedMs - p.polishedMs;
        state.counters["phase_render_ms"] = p.renderedMs - p.syncedMs;
        state.counters["phase_swap_ms"] = figures.firstRowsMs - p.renderedMs;
        state.counters["scroll_frame_median_ms"] = figures.scrollMedianMs;
        state.counters["scroll_frame_p99_ms"] = figures.scrollP99Ms;
        state.counters["rows_reached"] = figures.rowsReached;
        state.counters["reached_end"] = figures.reachedEnd ? 1 : 0;
        state.counters["frames"] = figures.frames;
        state.counters["resident_mb"] = figures.residentMb;
        state.counters["resident_before_list_mb"] = figures.residentBeforeListMb;
        state.counters["heap_in_use_before_list_mb"] = figures.heapBeforeList.inUseMb;
        state.counters["heap_in_use_first_rows_mb"] = figures.heapFirstRows.inUseMb;
        state.counters["heap_in_use_mb"] = figures.heap.inUseMb;
        state.counters["heap_free_mb"] = figures.heap.freeMb;
    }
}
// One application per process: run each size in its own process (--benchmark_filter=/10000/).
BENCHMARK(BM_ContactListFrames)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
