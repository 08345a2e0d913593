// One conversation's paged history over 10,000 messages held by the SDK: the time from lUpdate to the
// first page installed and from each displayMore to its page, and the GUI thread's longest busy
// stretch meanwhile, against one 16 ms frame. Figures (median, p99), not a pass or fail.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/message/EventLogList.h"
#include "bench/GuiSlices.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/PrivateSessionBus.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using tavrel::TestControl;

namespace {

using namespace GuiSlices;

// Rows asked for at a time. With the default 20 pages a round, each list asks for 30 + 20 * 30 =
// 630 messages, so a much smaller RURU_BENCH_MESSAGES runs out of history before the round ends.
constexpr int kPageSize = 30;

// Everything is timed from the GUI thread: each answer is waited for in an event loop, while a
// BusySlices object records how long that thread was kept busy during the same wait.
class ChatHistory : private CoreModelFixture {
public:
    bool run() {
        const int messages = setting("RURU_BENCH_MESSAGES", 10000);
        const int pages = setting("RURU_BENCH_PAGES", 20);
        const int rounds = setting("RURU_BENCH_ROUNDS", 5);
        if (!startCoreModel(u"ruruchathistorybench"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                                       "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                                       "[ui]\nrc_version=10\ndisable_chat_feature=0\n"))
            return false;
        // The room is later attached to the default account, so nothing is built until that
        // account has registered.
        if (!QTest::qWaitFor([&] { return defaultAccountState() == tavrel::RegistrationState::Ok; }, 30000)) {
            std::fprintf(stderr, "the account never registered\n");
            return false;
        }
        const auto chat = inSdk([&] {
            const auto alice = tavrel::Factory::get()->createAddress("sip:alice@example.com");
            const auto bob = tavrel::Factory::get()->createAddress("sip:bob@example.com");
            auto room = TestControl::createChatRoom(alice, bob);
            TestControl::setChatRoomCapabilities(room, 1 | 32);
            TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
            // The history is filled before the room joins the core, so it is held by the SDK
            // without being written to the profile's store one message at a time (ten thousand
            // synced writes); reading it back is what is measured.
            for (int i = 0; i < messages; ++i) {
                // Every third message is Alice's own: 0, 3 and 6 go out, 1, 2, 4 and 5 come from
                // Bob.
                const bool outgoing = i % 3 == 0;
                auto message = TestControl::createChatMessage(outgoing ? alice : bob, outgoing ? bob : alice, outgoing,
                                                              "message number " + std::to_string(i) + ", https://example.org/" +
                                                                  std::to_string(i));
                // Times rise by one second a message, so insertion order and time order agree:
                // message 4 is stamped 1700000004.
                TestControl::appendHistoryMessage(room, message, time_t(1700000000 + i));
            }
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            return ChatCore::create(room);
        });
        // The work left by the setup is let finish first, so that it does not count in the first
        // round.
        waitSdkIdle();
        BusySlices slices;
        // The first pair gets one entry a round, the second one entry a page: 5 and 100 with the
        // defaults.
        std::vector<double> firstAnswers, firstLongest, pageAnswers, pageLongest;
        for (int round = 0; round < rounds; ++round) {
            // The ChatCore is shared by the rounds, but each gets a new list, so its first page is
            // loaded afresh.
            auto list = EventLogList::create();
            list->setDisplayItemsStep(kPageSize);
            QSignalSpy updated(list.data(), &EventLogList::modelUpdated);
            slices.reset();
            QElapsedTimer clock;
            clock.start();
            list->setChatCore(chat);
            // wait() counts only signals emitted after it begins, so this relies on the page
            // arriving through the event loop, not inside setChatCore.
            if (!updated.wait(600000)) {
                std::fprintf(stderr, "the first page never came\n");
                return false;
            }
            firstAnswers.push_back(clock.nsecsElapsed() / 1e6);
            firstLongest.push_back(slices.longestMs());
            for (int page = 0; page < pages; ++page) {
                QSignalSpy inserted(list.data(), &QAbstractItemModel::rowsInserted);
                slices.reset();
                clock.start();
                list->displayMore();
                // Ends at the first insertion after displayMore. A page that inserts no rows uses
                // up the ten minutes and fails the run.
                if (!inserted.wait(600000)) {
                    std::fprintf(stderr, "page %d never came\n", page + 1);
                    return false;
                }
                pageAnswers.push_back(clock.nsecsElapsed() / 1e6);
                pageLongest.push_back(slices.longestMs());
            }
            list.reset();
            waitSdkIdle();
            // run() is called outside a running event loop, so deferred deletions are delivered by
            // hand; otherwise objects of this round could linger into the next one's timing.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("chat history over %d messages, pages of %d, %d rounds\n", messages, kPageSize, rounds);
        std::printf("  lUpdate to first page: median %.1f ms, p99 %.1f ms; longest GUI slice median %.1f ms, p99 %.1f ms\n",
                    percentile(firstAnswers, 0.5), percentile(firstAnswers, 0.99), percentile(firstLongest, 0.5),
                    percentile(firstLongest, 0.99));
        std::printf("  displayMore to page (%zu pages): median %.1f ms, p99 %.1f ms; longest GUI slice median %.1f ms, "
                    "p99 %.1f ms (frame %.0f ms)\n",
                    pageAnswers.size(), percentile(pageAnswers, 0.5), percentile(pageAnswers, 0.99),
                    percentile(pageLongest, 0.5), percentile(pageLongest, 0.99), kFrameMs);
        stopCoreModel();
        return true;
    }
};

} // namespace

int main(int argc, char **argv) {
    // Must precede App: Qt chooses its platform plugin when the application object is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before app, so the bus outlives it; its address is exported before App can look for
    // a session bus.
    PrivateSessionBus bus;
    if (!bus.start() || !bus.startKeyring())
        return 1;
    bus.exportAddress();
    App app(argc, argv);
    ChatHistory bench;
    // 1 means that the setup or a wait failed; slow figures still exit with 0.
    return bench.run() ? 0 : 1;
}
