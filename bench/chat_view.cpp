// One conversation of 10,000 stored messages shown in the message list, in a window of its own
// under an X server (run it with xvfb-run): the time from handing the list its conversation (the
// history load) to the frame that shows the last screen, the newest messages, against one 16 ms
// frame; then the frame times while it scrolls from the newest message to the oldest, paging
// older messages in as it goes (median and 99th percentile), against 16.7 ms. Figures, not a
// pass or fail.
#include "bench/SignedInBench.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Factory.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <atomic>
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
    double lastScreenMs = 0;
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

public:
    bool run(int messages, ViewFigures *figures) {
        if (!startChatApp())
            return fail("the application did not start");
        // The history is filled before the room joins the core, so the SDK holds it without ten
        // thousand synced writes to the profile's store; what is measured is reading it back.
        const auto chat = inSdk([&] {
            const auto alice = tavrel::Factory::get()->createAddress("sip:alice@example.org");
            const auto bob = tavrel::Factory::get()->createAddress("sip:bob@example.org");
            auto room = TestControl::createChatRoom(alice, bob);
            TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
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
            return ChatList::createChatCore(room);
        });
        if (!chat)
            return fail("the conversation could not be made");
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

        // The last screen is shown by the first frame synchronised after the GUI thread saw the
        // list loaded with its newest message laid out: afterAnimating runs on the GUI thread
        // just before each frame's synchronisation, frameSwapped on the render thread after it.
        QElapsedTimer clock;
        std::atomic<bool> ready{false};
        std::atomic<qint64> shownAt{-1};
        QMetaObject::Connection animating = QObject::connect(window.get(), &QQuickWindow::afterAnimating, window.get(), [&] {
            if (ready || list->property("loading").toBool() || countOf(list) == 0)
                return;
            QQuickItem *newest = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
            if (newest && newest->property("bubble").value<QQuickItem *>())
                ready = true;
        });
        QMetaObject::Connection swapped = QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
            if (ready && shownAt < 0)
                shownAt = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        auto *gui = new ChatGui(chat);
        clock.start();
        list->setProperty("chat", QVariant::fromValue<QObject *>(gui));
        window->requestUpdate();
        if (!QTest::qWaitFor([&] { return shownAt >= 0; }, 120000))
            return fail("the last screen was not shown within two minutes");
        figures->lastScreenMs = double(shownAt) / 1e6;
        QObject::disconnect(animating);
        QObject::disconnect(swapped);
        QTest::qWait(1000);

        // Scrolling from the newest to the oldest, one step per frame; reaching the top pages
        // older messages in. The list lays out bottom to top, so older is towards originY.
        std::vector<double> frames;
        qint64 last = -1;
        QElapsedTimer frameClock;
        frameClock.start();
        swapped = QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
            const qint64 now = frameClock.nsecsElapsed();
            if (last >= 0)
                frames.push_back(double(now - last) / 1e6);
            last = now;
        }, Qt::DirectConnection);
        QElapsedTimer budget, settled;
        budget.start();
        settled.start();
        int rowsSeen = countOf(list);
        for (int step = 0; step < ScrollStepLimit && budget.elapsed() < ScrollBudgetMs; ++step) {
            const qreal top = list->property("originY").toReal();
            const qreal y = list->property("contentY").toReal();
            if (countOf(list) != rowsSeen) {
                rowsSeen = countOf(list);
                settled.restart();
            }
            if (y <= top) {
                if (rowsSeen >= messages || settled.elapsed() > PagingSettleMs)
                    break;
            } else {
                list->setProperty("contentY", std::max(top, y - StepPx));
            }
            window->requestUpdate();
            QTest::qWait(16);
        }
        QObject::disconnect(swapped);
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
        if (!bench.run(int(state.range(0)), &figures)) {
            state.SkipWithError("the application or the conversation could not be set up");
            return;
        }
        state.counters["last_screen_ms"] = figures.lastScreenMs;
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
