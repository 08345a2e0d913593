// The supervisor wallboard with a team of 200 agents: the time from the list's arrival at the
// supervision back end to the page laid out and rendered, and the memory the page takes; then
// the same with every row's state changed by a new list. Offscreen (or under Xvfb with
// QT_QPA_PLATFORM=xcb). The back end is the real SupervisorCore over a provider that answers
// at once, so the figure is the list model, the bindings and the scene graph.
#include "app/App.h"
#include "core/supervisor/SupervisorCore.h"
#include "core/supervisor/SupervisionProvider.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <benchmark/benchmark.h>
#include <algorithm>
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

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Resident memory of the process, in bytes; also right under a sanitizer's own allocator,
// which the heap figure does not see.
size_t residentBytes() {
    QFile status(u"/proc/self/statm"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? size_t(fields.at(1).toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

const char kPage[] = R"qml(
import QtQuick
import Tavrel
SupervisorPage {
    width: 1280
    height: 12000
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
        window.resize(1280, 12000);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the wallboard window was never exposed\n");
    }
    ~Wallboard() { delete page; }

    // Waits for the next presented frame, which polishes (lays out) the list before drawing:
    // the change made before this call is then on screen.
    // Heard through a queued connection: a QSignalSpy connected directly is written in the
    // render thread while this thread reads and frees it.
    void waitRendered() {
        QObject receiver;
        bool presented = false;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &receiver, [&] { presented = true; },
                         Qt::QueuedConnection);
        window.update();
        if (!QTest::qWaitFor([&] { return presented; }, 10000))
            std::fprintf(stderr, "no frame was presented\n");
    }
    void open() {
        QQmlComponent component(&engine);
        component.setData(kPage, QUrl(u"qrc:/bench/Wallboard.qml"_s));
        page = qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{u"supervisor"_s, QVariant::fromValue(&core)}}));
        page->setParentItem(window.contentItem());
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
    size_t pageBytes = 0;
    size_t pageResident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.provider->agents = {};
        b.core.refreshAgents();
        b.waitRendered();
        const size_t before = heapInUse();
        const size_t residentBefore = residentBytes();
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
    QGuiApplication app(argc, argv);
    App::initCppInterfaces();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete s_board;
    return 0;
}
