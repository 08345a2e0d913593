// One conversation of 10,000 stored messages shown in the message list, in a window of its own
// under an X server (run it with xvfb-run): the time from handing the list its conversation (the
// history load) to the frame that shows the last screen, the newest messages, against one 16 ms
// frame; then the frame times while it scrolls from the newest message to the oldest, paging
// older messages in as it goes (median and 99th percentile), against 16.7 ms. Each is read
// against the same list in the same window with an empty conversation, measured first in the
// same run: its time to its first frame, and its frame times under the same stepping loop with
// nothing to scroll, so a loaded machine moves the floor and the figure alike. Figures, not a
// pass or fail. RURU_BENCH_MESSAGES shrinks the conversation for a quick look.
#include "bench/GuiSlices.h"
#include "bench/SignedInBench.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Factory.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <functional>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using tavrel::TestControl;

namespace {
double percentileOf(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

struct ViewFigures {
    double emptyViewMs = 0;
    double floorFrameMedianMs = 0;
    double floorFrameP99Ms = 0;
    double lastScreenMs = 0;
    double emptyViewCpuMs = 0;
    double lastScreenCpuMs = 0;
    double scrollMedianMs = 0;
    double scrollP99Ms = 0;
    int rowsReached = 0;
    bool reachedEnd = false;
    int frames = 0;
};
// Long enough for 10,000 messages end to end at a frame a step; a list that stalls still stops.
constexpr qint64 ScrollBudgetMs = 900000;
constexpr int ScrollStepLimit = 40000;
// At the top with no new rows for this long, the history is taken as whole.
constexpr qint64 PagingSettleMs = 3000;
constexpr qreal StepPx = 60;
// Steps of the stepping loop over the empty conversation: its frame times are the floor.
constexpr int FloorSteps = 400;
// Rounds of showing the empty conversation, then the history.
constexpr int LoadRounds = 7;

class ChatViewFrames : private SignedInBench {
    static bool fail(const char *why) {
        qCritical("chat view bench: %s", why);
        return false;
    }
    static int countOf(QQuickItem *list) { return list->property("count").toInt(); }

    // The signed-in application with chat on, as the profile of a user who has it.
    bool startChatApp() {
        if (!makeProfile(u"ruruchatviewbench"_s, "[sip]\ndefault_proxy=0\n[proxy_0]\nreg_identity=sip:alice@example.org\n"
                                                 "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                                                 "[ui]\nrc_version=10\ndisable_chat_feature=0\n"))
            return false;
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        return pairApp(m_app) && QTest::qWaitFor([&] { return m_app->getCoreStarted(); }, 60000);
    }

    // The time from handing the list `gui` to the first frame synchronised after the GUI thread
    // saw `shown()` hold: afterAnimating runs on the GUI thread just before each frame's
    // synchronisation, frameSwapped on the render thread after it. -1 when it never showed.
    // `guiCpuMs` gets the GUI thread's processor time until it saw `shown()` hold: on a loaded
    // machine the wall time waits for the processor as well.
    static double timeToShown(QQuickWindow *window, QQuickItem *list, ChatGui *gui, const std::function<bool()> &shown,
                              double *guiCpuMs) {
        QElapsedTimer clock;
        std::atomic<bool> ready{false};
        std::atomic<qint64> shownAt{-1};
        const double cpuStart = threadCpuMs();
        const auto animating = QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
            if (!ready && !list->property("loading").toBool() && shown()) {
                ready = true;
                *guiCpuMs = threadCpuMs() - cpuStart;
            }
        });
        // Waited for in an event loop, as the application waits for its events: QTest::qWaitFor
        // sleeps 10 ms between its passes over the events, so an answer from the SDK thread that
        // came just after a pass waited up to 10 ms here, and in no application.
        QEventLoop loop;
        const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            if (ready && shownAt < 0) {
                shownAt = clock.nsecsElapsed();
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        clock.start();
        list->setProperty("chat", QVariant::fromValue<QObject *>(gui));
        window->requestUpdate();
        loop.exec();
        const bool done = shownAt >= 0;
        QObject::disconnect(animating);
        QObject::disconnect(swapped);
        return done ? double(shownAt) / 1e6 : -1;
    }

    // One step a frame, as a wheel or a dragged scroll bar moves the list: `step` moves it and
    // says false when it is done. The frame times, from one swap to the next.
    static std::vector<double> stepFrames(QQuickWindow *window, const std::function<bool()> &step) {
        std::vector<double> frames;
        qint64 last = -1;
        QElapsedTimer frameClock;
        frameClock.start();
        const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            const qint64 now = frameClock.nsecsElapsed();
            if (last >= 0)
                frames.push_back(double(now - last) / 1e6);
            last = now;
        }, Qt::DirectConnection);
        while (step()) {
            window->requestUpdate();
            QTest::qWait(16);
        }
        QObject::disconnect(swapped);
        return frames;
    }

    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    static std::shared_ptr<tavrel::ChatRoom> makeRoom(const char *peer) {
        const auto alice = tavrel::Factory::get()->createAddress("sip:alice@example.org");
        auto room = TestControl::createChatRoom(alice, tavrel::Factory::get()->createAddress(peer));
        TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
        return room;
    }

public:
    bool run(int messages, ViewFigures *figures) {
        if (!startChatApp())
            return fail("the application did not start");
        // The history is filled before the room joins the core, so the SDK holds it without ten
        // thousand synced writes to the profile's store; what is measured is reading it back.
        QSharedPointer<ChatCore> chat, empty;
        inSdk([&] {
            const auto alice = tavrel::Factory::get()->createAddress("sip:alice@example.org");
            const auto bob = tavrel::Factory::get()->createAddress("sip:bob@example.org");
            auto room = makeRoom("sip:bob@example.org");
            const time_t start = time(nullptr) - messages * 60;
            for (int i = 0; i < messages; ++i) {
                const bool outgoing = i % 3 == 0;
                // Lengths vary, so bubbles of one, two and three lines alternate.
                std::string text = "message number " + std::to_string(i);
                for (int words = 0; words < (i % 4) * 8; ++words)
                    text += " lorem";
                auto message = TestControl::createChatMessage(outgoing ? alice : bob, outgoing ? bob : alice, outgoing, text);
                TestControl::appendHistoryMessage(room, message, start + i * 60);
                if (outgoing)
                    TestControl::setChatMessageState(message, tavrel::ChatMessage::State::Delivered);
                TestControl::setChatMessageRead(message, true);
            }
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            chat = ChatList::createChatCore(room);
            auto emptyRoom = makeRoom("sip:carol@example.org");
            TestControl::addChatRoom(m_core->getDefaultAccount(), emptyRoom, 0);
            empty = ChatList::createChatCore(emptyRoom);
        });
        if (!chat || !empty)
            return fail("the conversations could not be made");
        waitSdkIdle();
        if (auto *mainWindow = qobject_cast<QWindow *>(m_app->getMainWindow()))
            mainWindow->hide();

        QQmlComponent component(m_app->getEngine());
        component.setData("import QtQuick\nimport Tavrel\n"
                          "Window { width: 720; height: 800; visible: true; color: DefaultStyle.grey_100\n"
                          "  ChatMessagesListView { objectName: \"list\"; anchors.fill: parent; anchors.margins: 18 } }",
                          QUrl(u"qrc:/bench/ChatViewBench.qml"_s));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            return fail(qPrintable(component.errorString()));
        if (!QTest::qWaitForWindowExposed(window.get()))
            return fail("the window was not shown");
        QQuickItem *list = window->findChild<QQuickItem *>(u"list"_s);
        if (!list)
            return fail("no list in the window");
        QTest::qWait(1000); // first frames, fonts

        // The floor: the empty conversation, shown once its footer (the end of the history) is.
        // The last screen is shown when the newest row holds its bubble. Each is shown in turn,
        // the list emptied between, for some rounds: a figure is the median of its rounds, as
        // one round's falls anywhere within the frame it waits for.
        auto *emptyGui = new ChatGui(empty);
        auto *gui = new ChatGui(chat);
        // Handed to the list again and again: the JavaScript heap must not take them over.
        QQmlEngine::setObjectOwnership(emptyGui, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(gui, QQmlEngine::CppOwnership);
        const auto emptyShown = [&] {
            const auto *footer = list->property("footerItem").value<QQuickItem *>();
            return countOf(list) == 0 && footer && footer->isVisible();
        };
        const auto newestShown = [&] {
            if (countOf(list) == 0)
                return false;
            QQuickItem *newest = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
            return newest && newest->property("bubble").value<QQuickItem *>();
        };
        std::vector<double> emptyRounds, historyRounds, emptyCpu, historyCpu;
        for (int round = 0; round < LoadRounds; ++round) {
            double cpuMs = 0;
            const double emptyMs = timeToShown(window.get(), list, emptyGui, emptyShown, &cpuMs);
            emptyCpu.push_back(cpuMs);
            if (emptyMs < 0)
                return fail("the empty conversation was not shown within two minutes");
            emptyRounds.push_back(emptyMs);
            list->setProperty("chat", QVariant::fromValue<QObject *>(nullptr));
            QTest::qWait(500);
            const double historyMs = timeToShown(window.get(), list, gui, newestShown, &cpuMs);
            historyCpu.push_back(cpuMs);
            if (historyMs < 0)
                return fail("the last screen was not shown within two minutes");
            historyRounds.push_back(historyMs);
            if (round + 1 < LoadRounds) {
                list->setProperty("chat", QVariant::fromValue<QObject *>(nullptr));
                QTest::qWait(500);
            }
        }
        figures->emptyViewMs = percentileOf(emptyRounds, 0.5);
        figures->lastScreenMs = percentileOf(historyRounds, 0.5);
        figures->emptyViewCpuMs = percentileOf(emptyCpu, 0.5);
        figures->lastScreenCpuMs = percentileOf(historyCpu, 0.5);

        // The stepping loop's floor, over the empty conversation. Nothing scrolls in an empty
        // list: each step repaints it by a change of opacity no eye sees, so that a frame is
        // drawn for each.
        list->setProperty("chat", QVariant::fromValue<QObject *>(emptyGui));
        QTest::qWait(1000);
        int floorSteps = 0;
        const auto floor = stepFrames(window.get(), [&] {
            list->setOpacity(floorSteps % 2 ? 1.0 : 0.999);
            return ++floorSteps <= FloorSteps;
        });
        list->setOpacity(1.0);
        figures->floorFrameMedianMs = percentileOf(floor, 0.5);
        figures->floorFrameP99Ms = percentileOf(floor, 0.99);
        list->setProperty("chat", QVariant::fromValue<QObject *>(gui));
        if (!QTest::qWaitFor(newestShown, 120000))
            return fail("the last screen was not shown again");
        delete emptyGui;
        QTest::qWait(1000);

        // Scrolling from the newest to the oldest, one step per frame; reaching the top pages
        // older messages in. The list lays out bottom to top, so older is towards originY.
        QElapsedTimer budget, settled;
        budget.start();
        settled.start();
        int rowsSeen = countOf(list);
        int steps = 0;
        const auto frames = stepFrames(window.get(), [&] {
            if (++steps > ScrollStepLimit || budget.elapsed() >= ScrollBudgetMs)
                return false;
            const qreal top = list->property("originY").toReal();
            const qreal y = list->property("contentY").toReal();
            if (countOf(list) != rowsSeen) {
                rowsSeen = countOf(list);
                settled.restart();
            }
            if (y > top)
                list->setProperty("contentY", std::max(top, y - StepPx));
            else if (rowsSeen >= messages || settled.elapsed() > PagingSettleMs)
                return false;
            return true;
        });
        figures->scrollMedianMs = percentileOf(frames, 0.5);
        figures->scrollP99Ms = percentileOf(frames, 0.99);
        figures->rowsReached = countOf(list);
        figures->reachedEnd = figures->rowsReached >= messages;
        figures->frames = int(frames.size());

        list->setProperty("chat", QVariant::fromValue<QObject *>(nullptr));
        delete gui;
        window.reset();
        waitSdkIdle();
        stopApp();
        return true;
    }
};

void BM_ChatViewFrames(benchmark::State &state) {
    for (auto _ : state) {
        ViewFigures figures;
        ChatViewFrames bench;
        if (!bench.run(GuiSlices::setting("RURU_BENCH_MESSAGES", int(state.range(0))), &figures)) {
            state.SkipWithError("the application or the conversation could not be set up");
            return;
        }
        state.counters["empty_view_ms"] = figures.emptyViewMs;
        state.counters["last_screen_ms"] = figures.lastScreenMs;
        state.counters["last_screen_over_empty_ms"] = figures.lastScreenMs - figures.emptyViewMs;
        state.counters["empty_view_gui_cpu_ms"] = figures.emptyViewCpuMs;
        state.counters["last_screen_gui_cpu_ms"] = figures.lastScreenCpuMs;
        state.counters["floor_frame_median_ms"] = figures.floorFrameMedianMs;
        state.counters["floor_frame_p99_ms"] = figures.floorFrameP99Ms;
        state.counters["scroll_frame_median_ms"] = figures.scrollMedianMs;
        state.counters["scroll_frame_p99_ms"] = figures.scrollP99Ms;
        state.counters["rows_reached"] = figures.rowsReached;
        state.counters["reached_end"] = figures.reachedEnd ? 1 : 0;
        state.counters["frames"] = figures.frames;
    }
}
BENCHMARK(BM_ChatViewFrames)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
