// A contact search typed a key at a time over 10,000 stored contacts: for each keystroke, the
// time from setSearch to the installed rows (resultsProcessed) and the GUI thread's longest
// busy slice meanwhile, against one 16 ms frame. Figures (median, p99), not a pass or fail.
#include "app/App.h"
#include "core/search/MagicSearchList.h"
#include "core/search/MagicSearchProxy.h"
#include "model/tool/ToolModel.h"
#include "bench/GuiSlices.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/PrivateSessionBus.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace GuiSlices;

class ContactSearch : private CoreModelFixture {
public:
    bool run() {
        const int contacts = setting("RURU_BENCH_CONTACTS", 10000);
        const int rounds = setting("RURU_BENCH_ROUNDS", 5);
        if (!startCoreModel(u"rurucontactsearchbench"_s, "[ui]\nrc_version=10\n"))
            return false;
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
        MagicSearchProxy proxy;
        proxy.setFilterType(MagicSearchProxy::App);
        if (!QTest::qWaitFor([&] { return proxy.getList()->isInitialized(); }, 30000)) {
            std::fprintf(stderr, "the search list never became ready\n");
            return false;
        }
        BusySlices slices;
        std::vector<double> answers;
        std::vector<double> longest;
        const QString typed = u"marker contact 4711"_s;
        for (int round = 0; round < rounds; ++round) {
            for (int length = 1; length <= typed.size(); ++length) {
                QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
                slices.reset();
                QElapsedTimer clock;
                clock.start();
                proxy.setSearchText(typed.left(length));
                if (!processed.wait(600000)) {
                    std::fprintf(stderr, "no answer for \"%s\"\n", qPrintable(typed.left(length)));
                    return false;
                }
                answers.push_back(clock.nsecsElapsed() / 1e6);
                longest.push_back(slices.longestMs());
            }
            proxy.setSearchText(QString());
        }
        std::printf("contact search over %d contacts, %zu keystrokes\n", contacts, answers.size());
        std::printf("  setSearch to resultsProcessed: median %.1f ms, p99 %.1f ms\n", percentile(answers, 0.5),
                    percentile(answers, 0.99));
        std::printf("  longest GUI slice: median %.1f ms, p99 %.1f ms (frame %.0f ms)\n", percentile(longest, 0.5),
                    percentile(longest, 0.99), kFrameMs);
        stopCoreModel();
        return true;
    }
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrivateSessionBus bus;
    if (!bus.start() || !bus.startKeyring())
        return 1;
    bus.exportAddress();
    App app(argc, argv);
    ContactSearch bench;
    return bench.run() ? 0 : 1;
}
