// The supervisor wallboard with a team of 200 agents, in a window of the main window's size (as
// the program sizes it: 1512 x 982 at most, within the screen): the time from the list's
// arrival at the supervision back end to the first frame that shows it, and the memory the page
// takes; then the same with every row's state changed by a new list. On an X server (run it
// with xvfb-run), drawn by the scene graph the program chooses. The back end is the real
// SupervisorCore over a provider that answers at once, so the figure is the list model, the
// bindings and the scene graph. Aim: two 16 ms frames.
#include "app/App.h"
#include "app/SceneGraphChoice.h"
#include "bench/GuiSlices.h"
#include "core/supervisor/SupervisorCore.h"
#include "core/supervisor/SupervisionProvider.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kAgents = 200;

// Answers every list request at once with the list it holds; starts nothing.
class HeldListProvider : public SupervisionProvider {
public:
    QList<SupervisedAgent> agents;

    bool isConfigured() const override { return true; }
    void refreshAgents() override { emit agentsReady(agents); }
    void startSupervision(const QString &) override {}
};

QList<SupervisedAgent> team(const QString &state) {
    QList<SupervisedAgent> agents;
    for (int i = 0; i < kAgents; ++i)
        agents.append(SupervisedAgent{u"agent-%1"_s.arg(i), u"Agent Number %1"_s.arg(i), state, i % 4 != 0});
    return agents;
}

int64_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

// Resident memory of the process, in bytes; also right under a sanitizer's own allocator,
// which the heap figure does not see.
int64_t residentBytes() {
    QFile status(u"/proc/self/statm"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * int64_t(sysconf(_SC_PAGESIZE)) : 0;
}

const char kPage[] = R"qml(
import QtQuick
import Tavrel
SupervisorPage {
    accentColor: "#C7F542"
    surfaceColor: "#000000"
    textColor: "#FFFFFF"
    mutedTextColor: "#A0A0A0"
    borderColor: "#2A2A2A"
    errorColor: "#E53935"
    titleFont: Qt.font({ family: "Geist", pixelSize: 20, weight: Font.DemiBold })
    bodyFont: Qt.font({ family: "Geist", pixelSize: 14 })
    monoFont: Qt.font({ family: "Geist Mono", pixelSize: 14 })
}
)qml";

struct Wallboard {
    HeldListProvider *provider = new HeldListProvider();
    SupervisorCore core{provider};
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *page = nullptr;

    Wallboard() {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(&engine);
        // The main window's size as the program gives it, within the screen.
        const QSize screen = window.screen() ? window.screen()->availableSize() : QSize(1512, 982);
        window.resize(std::min(1512, screen.width()), std::min(982, screen.height()));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the wallboard window was never exposed\n");
    }
    ~Wallboard() { delete page; }

    // Waits for the next presented frame, which polishes (lays out) the list before drawing:
    // the change made before this call is then on screen.
    // Heard through a queued connection: a QSignalSpy connected directly is written in the
    // render thread while this thread reads and frees it.
    // The frame counts when its scene was synchronised after the change (the GUI thread is
    // blocked while it synchronises), and is waited for in an event loop that sleeps until
    // something comes: QTest::qWaitFor looks every 10 ms, and the frame waited for its look.
    void waitRendered() {
        QObject receiver;
        std::atomic_bool synced{false}, presented{false};
        QEventLoop *wait = nullptr;
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &receiver, [&] { synced = true; },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &receiver, [&] {
            if (synced && !presented.exchange(true))
                QMetaObject::invokeMethod(&receiver, [&] {
                    if (wait)
                        wait->quit();
                }, Qt::QueuedConnection);
        }, Qt::DirectConnection);
        window.update();
        if (!presented)
            GuiSlices::waitInSleepingLoop(wait, 10000);
        if (!presented)
            std::fprintf(stderr, "no frame was presented\n");
    }
    void open() {
        QQmlComponent component(&engine);
        component.setData(kPage, QUrl(u"qrc:/bench/Wallboard.qml"_s));
        page = qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{u"supervisor"_s, QVariant::fromValue(&core)}}));
        page->setParentItem(window.contentItem());
        page->setSize(window.contentItem()->size());
        waitRendered();
    }
};

Wallboard *s_board = nullptr;

Wallboard &board() {
    if (!s_board) {
        // One back end and one page for the run, as the application has.
        s_board = new Wallboard();
        s_board->open();
    }
    return *s_board;
}

// The list arrives and the page shows it: 200 rows, laid out and drawn.
void BM_WallboardListArrives(benchmark::State &state) {
    Wallboard &b = board();
    int64_t pageBytes = 0;
    int64_t pageResident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.provider->agents = {};
        b.core.refreshAgents();
        b.waitRendered();
        const int64_t before = heapInUse();
        const int64_t residentBefore = residentBytes();
        b.provider->agents = team(u"Available"_s);
        state.ResumeTiming();
        b.core.refreshAgents();
        b.waitRendered();
        state.PauseTiming();
        // The first list builds the rows; later ones may reuse pooled rows, so the largest
        // growth is the page's cost.
        pageBytes = std::max(pageBytes, heapInUse() - before);
        pageResident = std::max(pageResident, residentBytes() - residentBefore);
        state.ResumeTiming();
    }
    state.counters["rows"] = b.core.count();
    state.counters["heap_KiB"] = double(pageBytes) / 1024.0;
    state.counters["rss_KiB"] = double(pageResident) / 1024.0;
}
BENCHMARK(BM_WallboardListArrives)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every row's state changes with a new list of the same agents.
void BM_WallboardEveryStateChanges(benchmark::State &state) {
    Wallboard &b = board();
    b.provider->agents = team(u"Available"_s);
    b.core.refreshAgents();
    b.waitRendered();
    bool onCall = false;
    for (auto _ : state) {
        state.PauseTiming();
        onCall = !onCall;
        b.provider->agents = team(onCall ? u"On call"_s : u"Available"_s);
        state.ResumeTiming();
        b.core.refreshAgents();
        b.waitRendered();
    }
    state.counters["rows"] = b.core.count();
}
BENCHMARK(BM_WallboardEveryStateChanges)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv) {
    // A window on the X server, as the program shows it (scripts/bench names the offscreen
    // platform for every bench).
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    // As the program's main does: where the X server's OpenGL draws in software, the software
    // scene graph.
    SceneGraphChoice::apply();
    App::initCppInterfaces();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete s_board;
    return 0;
}
