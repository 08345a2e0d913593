// The real SIP engine on loopback against kamailio (registrar) and sipp (callee), the core
// turned as the application turns it (CoreIterationScheduler: a turn when something is due, the
// thread asleep in its event loop between them):
// - BM_RegisteredIdle: the CPU a registered core takes when nothing happens; the counter
//   "cpu_percent" is the share of one core (every thread of the process: our loop and the
//   engine's own), "turns_per_s" the turns. Aim: under 0.5 %.
// - BM_InviteToConnected: from inviteAddress to StreamsRunning as the application sees it:
//   straight to sipp over UDP, and BM_InviteToConnectedTls through kamailio over TLS (its
//   challenge of the INVITE answered on the way, as a line behind a proxy has it).
// - BM_CalleeInviteToAck: a caller's INVITE to the ACK of our answer, on the wire as sipp (the
//   caller) saw it: our core answers in its incoming-call callback, as the application's
//   auto-answer does; /2 is driven as the application drives it (its scheduler), /0 on a 20 ms
//   timer alone and /1 with the engine's wake-ups too, as it once was. BM_CalleeInviteToAckFloor
//   is the same call from sipp to a sipp that answers at once: the floor of the figure.
// - BM_TortureReader: the message reader (SipMessage::parse) over RFC 4475's torture set, in
//   messages and bytes a second.
#include "model/core/CoreIterationScheduler.h"
#include "sdk/Factory.h"
#include "sdk/CoreListener.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/sdk/engine/libre/LibreEngineScenarios.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TortureMessages.h"
#include "sdk/engine/SipMessage.h"
#include "bench/RegisteredCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/resource.h>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

using bench::kPeriodMs;
using bench::RegisteredCore;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Serves the event loop, asleep until something comes (the scheduler's turns, the engine's
// wake-ups), until done() or the time-out.
template <typename Done>
bool serveUntil(Done &&done, int timeoutMs) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop now and then to look at done() even when nothing else comes.
    QTimer look;
    look.start(50);
    while (!done() && clock.elapsed() < timeoutMs)
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// The registered core as the application turns it, over ten seconds of an event loop that
// sleeps between its turns.
void BM_RegisteredIdle(benchmark::State &state) {
    RegisteredCore fixture;
    if (!fixture.start()) {
        state.SkipWithError(fixture.error.toStdString().c_str());
        return;
    }
    CoreIterationScheduler scheduler(fixture.core);
    scheduler.start();
    double cpu = 0, wall = 0;
    quint64 turns = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double before = processCpuSeconds();
        const quint64 turnsBefore = scheduler.iterations();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        turns += scheduler.iterations() - turnsBefore;
        cpu += processCpuSeconds() - before;
        wall += double(clock.nsecsElapsed()) / 1e9;
    }
    scheduler.stop();
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["turns_per_s"] = wall > 0 ? double(turns) / wall : 0.0;
}
BENCHMARK(BM_RegisteredIdle)->Iterations(10)->Unit(benchmark::kMillisecond);

// sipp's answer keeps the proxy's Record-Route, so that the ACK and BYE go through it too.
QString answeringThroughProxy() {
    QString scenario = answeringScenario(u"m=audio [media_port] RTP/AVP 0\na=sendrecv"_s);
    const QString via = u"[last_Via:]\n"_s;
    scenario.insert(scenario.indexOf(via) + via.size(), u"[last_Record-Route:]\n"_s);
    return scenario;
}

// Calls placed one after the other from the registered core to a sipp that answers at once with
// the scenario.
void measureCalls(benchmark::State &state, RegisteredCore &fixture, const QString &scenario) {
    if (!fixture.start()) {
        state.SkipWithError(fixture.error.toStdString().c_str());
        return;
    }
    // Plain audio: the callee offers no SRTP.
    fixture.core->setMediaEncryption(MediaEncryption::None);
    fixture.core->setMediaEncryptionMandatory(false);
    CoreIterationScheduler scheduler(fixture.core);
    scheduler.start();
    int call = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = fixture.folder.path() + u"/sipp-"_s + QString::number(++call);
        QDir().mkpath(folder);
        SippPeer sipp;
        // sipp answers at once with static PCMU and hangs up when we do.
        if (!sipp.start(folder, scenario)) {
            state.SkipWithError(("sipp: " + sipp.error()).toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        auto placed =
            fixture.core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
        if (placed)
            serveUntil([&] { return placed->getState() == Call::State::StreamsRunning || placed->isEnded(); }, 10000);
        state.PauseTiming();
        if (!placed || placed->getState() != Call::State::StreamsRunning) {
            state.SkipWithError("the call did not connect");
            break;
        }
        placed->terminate();
        serveUntil([&] { return !sipp.isRunning(); }, 5000);
        state.ResumeTiming();
    }
    scheduler.stop();
}
void BM_InviteToConnected(benchmark::State &state) {
    RegisteredCore fixture;
    measureCalls(state, fixture, answeringScenario(u"m=audio [media_port] RTP/AVP 0\na=sendrecv"_s));
}
BENCHMARK(BM_InviteToConnected)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_InviteToConnectedTls(benchmark::State &state) {
    RegisteredCore fixture;
    fixture.transport = u"tls"_s;
    fixture.proxyRoute = true;
    measureCalls(state, fixture, answeringThroughProxy());
}
BENCHMARK(BM_InviteToConnectedTls)->Iterations(20)->Unit(benchmark::kMillisecond);

// When sipp sent the message that starts with the text, in microseconds of its message file's
// stamps (which have six digits); -1 when it sent none.
double sentAtMicros(const QString &messages, const QString &start) {
    const QString rule = u"----------------------------------------------- "_s;
    for (const QString &block : messages.split(rule)) {
        const qsizetype body = block.indexOf(u"\n\n"_s);
        if (body < 0 || !block.left(body).contains(u"message sent"_s) ||
            !block.mid(body).trimmed().startsWith(start))
            continue;
        const QDateTime second = QDateTime::fromString(block.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
        bool ok = false;
        const double fraction = block.mid(20, 6).toDouble(&ok);
        if (!second.isValid() || !ok)
            return -1;
        return double(second.toSecsSinceEpoch()) * 1e6 + fraction;
    }
    return -1;
}

// Answers every incoming call in its first callback, as the application's auto-answer does.
struct AutoAnswer : CoreListener {
    void onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call, Call::State state,
                            const std::string &) override {
        if (state == Call::State::IncomingReceived)
            call->accept();
        if (state == Call::State::Released)
            ++released;
    }
    int released = 0;
};

// One call from a sipp caller to the answerer at the address, the event loop turning until
// sipp ends; the caller's INVITE to ACK in milliseconds, or -1.
double callerInviteToAck(const QString &folder, const QString &address) {
    QDir().mkpath(folder);
    SippPeer caller;
    if (!caller.start(folder, callingScenario(), address))
        return -1;
    // Waiting on events, not spinning: the core's timer and the wake-ups, and sipp's end.
    QEventLoop loop;
    QTimer bound;
    bound.start(250);
    for (int i = 0; i < 2000 && caller.isRunning(); ++i)
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const QString messages = caller.messages();
    const double invite = sentAtMicros(messages, u"INVITE "_s), ack = sentAtMicros(messages, u"ACK "_s);
    return invite < 0 || ack < 0 ? -1 : (ack - invite) / 1000.0;
}

void reportLatencies(benchmark::State &state, std::vector<double> latencies) {
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
        return;
    state.counters["invite_to_ack_ms_median"] = latencies[latencies.size() / 2];
    state.counters["invite_to_ack_ms_max"] = latencies.back();
}

void BM_CalleeInviteToAck(benchmark::State &state) {
    const bool wakeUps = state.range(0) == 1;
    const bool scheduled = state.range(0) == 2;
    QTemporaryDir folder;
    TestCertificates certificates;
    if (!folder.isValid() || !certificates.make(folder.path())) {
        state.SkipWithError("no certificates");
        return;
    }
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    auto engine = createLibreEngine(options);
    if (!engine) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const QString address = QString::fromStdString(engine->contactHost("udp"));
    auto core = Core::create(realEngineConfig(certificates.caFile()), std::move(engine));
    auto answerer = std::make_shared<AutoAnswer>();
    core->addListener(answerer);
    if (core->start() != 0) {
        state.SkipWithError("the core did not start");
        return;
    }
    core->setMediaEncryption(MediaEncryption::None);
    core->setMediaEncryptionMandatory(false);
    // As the application drove its core (the timer, with or without the wake-ups), or as it
    // drives it now.
    QObject context;
    QTimer period;
    CoreIterationScheduler scheduler(core);
    if (scheduled) {
        scheduler.start();
    } else {
        QObject::connect(&period, &QTimer::timeout, &context, [&core] { core->iterate(); });
        period.start(kPeriodMs);
    }
    if (wakeUps)
        core->setWakeUpHandler([&context, &core] {
            QMetaObject::invokeMethod(&context, [&core] { core->iterate(); }, Qt::QueuedConnection);
        });
    std::vector<double> latencies;
    int call = 0;
    for (auto _ : state) {
        const int releasedBefore = answerer->released;
        const double ms = callerInviteToAck(folder.path() + u"/caller-"_s + QString::number(++call), address);
        if (ms < 0) {
            state.SkipWithError("sipp's call did not go through");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        latencies.push_back(ms);
        QEventLoop loop;
        for (int i = 0; i < 200 && answerer->released == releasedBefore; ++i)
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    core->setWakeUpHandler(nullptr);
    scheduler.stop();
    period.stop();
    core->stop();
    reportLatencies(state, std::move(latencies));
}
BENCHMARK(BM_CalleeInviteToAck)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CalleeInviteToAckFloor(benchmark::State &state) {
    QTemporaryDir folder;
    std::vector<double> latencies;
    int call = 0;
    for (auto _ : state) {
        const QString answererFolder = folder.path() + u"/answerer-"_s + QString::number(++call);
        QDir().mkpath(answererFolder);
        SippPeer answerer;
        if (!answerer.start(answererFolder, answeringScenario(u"m=audio [media_port] RTP/AVP 0\na=sendrecv"_s))) {
            state.SkipWithError(("sipp: " + answerer.error()).toStdString().c_str());
            break;
        }
        const double ms = callerInviteToAck(folder.path() + u"/caller-"_s + QString::number(call),
                                            u"127.0.0.1:"_s + QString::number(answerer.port()));
        if (ms < 0) {
            state.SkipWithError("sipp's call did not go through");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        latencies.push_back(ms);
        answerer.stop();
    }
    reportLatencies(state, std::move(latencies));
}
BENCHMARK(BM_CalleeInviteToAckFloor)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TortureReader(benchmark::State &state) {
    // As they arrive: addresses filled in, lines ending in CRLF.
    std::vector<std::string> wire;
    size_t bytes = 0;
    for (const auto &message : tortureMessages()) {
        QString text = message.text;
        text.replace(u"{engine}"_s, u"127.0.0.1:5060"_s).replace(u"{peer}"_s, u"127.0.0.1:5070"_s);
        text.replace(u"\n"_s, u"\r\n"_s);
        wire.push_back(text.toStdString());
        bytes += wire.back().size();
    }
    size_t read = 0;
    for (auto _ : state)
        for (const auto &text : wire) {
            auto message = SipMessage::parse(text);
            read += message ? 1 : 0;
            benchmark::DoNotOptimize(message);
        }
    state.SetItemsProcessed(int64_t(state.iterations() * wire.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["messages_read"] = double(read) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["messages_in_set"] = double(wire.size());
}
BENCHMARK(BM_TortureReader)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
