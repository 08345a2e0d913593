// The real SIP engine on loopback against kamailio (registrar) and sipp (callee):
// - BM_RegisteredIdle: the CPU a registered core takes when nothing happens, with the core
//   owner's 20 ms iterate timer; the counter "cpu_percent" is the share of one core (every
//   thread of the process: our loop and the engine's own). Aim: under 0.5 %. BM_TimerFloor is
//   the same loop without a core: what waking 50 times a second costs on this machine.
// - BM_InviteToConnected: from inviteAddress to StreamsRunning as the application sees it,
//   with iterate() at the 20 ms period (so the figure includes up to one period of waiting).
#include "sdk/Factory.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPeriodMs = 20;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A started real core with alice registered to a kamailio of its own.
struct RegisteredCore {
    QTemporaryDir folder;
    TestCertificates certificates;
    KamailioServer kamailio;
    std::shared_ptr<Core> core;
    std::shared_ptr<Account> account;
    QString error;

    bool start() {
        if (!folder.isValid() || !certificates.make(folder.path()))
            return fail(u"no certificates: "_s + certificates.error());
        const QString kamailioFolder = folder.path() + u"/kamailio"_s;
        QDir().mkpath(kamailioFolder);
        if (!kamailio.start(kamailioFolder, {{u"alice"_s, u"alicepw1"_s}}, certificates.serverChain(),
                            certificates.serverKey()))
            return fail(u"kamailio: "_s + kamailio.error());
        core = Factory::get()->createCoreWithConfig(realEngineConfig(certificates.caFile()), nullptr);
        if (core->start() != 0)
            return fail(u"the core did not start"_s);
        auto params = core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
        params->setServerAddress(
            Address::parse("sip:127.0.0.1:" + std::to_string(kamailio.port()) + ";transport=udp"));
        params->setExpires(3600);
        params->enableRegister(true);
        core->addAuthInfo(Factory::get()->createAuthInfo("alice", "", "alicepw1", "", "", "127.0.0.1"));
        account = core->createAccount(params);
        core->addAccount(account);
        for (int i = 0; i < 500 && account->getState() != RegistrationState::Ok; ++i)
            turn();
        return account->getState() == RegistrationState::Ok || fail(u"not registered"_s);
    }
    void turn() {
        core->iterate();
        QCoreApplication::processEvents();
        QThread::msleep(kPeriodMs);
    }
    bool fail(const QString &why) {
        error = why;
        return false;
    }
    ~RegisteredCore() {
        if (core)
            core->stop();
    }
};

// The CPU share of one core over the iterations, each one second of turn().
template <typename Turn>
void measureSeconds(benchmark::State &state, Turn &&turn) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double before = processCpuSeconds();
        for (int i = 0; i < 1000 / kPeriodMs; ++i)
            turn();
        cpu += processCpuSeconds() - before;
        wall += double(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}

void BM_TimerFloor(benchmark::State &state) {
    measureSeconds(state, [] {
        QCoreApplication::processEvents();
        QThread::msleep(kPeriodMs);
    });
}
BENCHMARK(BM_TimerFloor)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RegisteredIdle(benchmark::State &state) {
    RegisteredCore fixture;
    if (!fixture.start()) {
        state.SkipWithError(fixture.error.toStdString().c_str());
        return;
    }
    measureSeconds(state, [&] { fixture.turn(); });
}
BENCHMARK(BM_RegisteredIdle)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_InviteToConnected(benchmark::State &state) {
    RegisteredCore fixture;
    if (!fixture.start()) {
        state.SkipWithError(fixture.error.toStdString().c_str());
        return;
    }
    // Plain audio: the callee offers no SRTP.
    fixture.core->setMediaEncryption(MediaEncryption::None);
    fixture.core->setMediaEncryptionMandatory(false);
    int call = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = fixture.folder.path() + u"/sipp-"_s + QString::number(++call);
        QDir().mkpath(folder);
        SippPeer sipp;
        // sipp answers at once with static PCMU and hangs up when we do.
        if (!sipp.start(folder, answeringScenario(u"m=audio [media_port] RTP/AVP 0\na=sendrecv"_s))) {
            state.SkipWithError(("sipp: " + sipp.error()).toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        auto placed =
            fixture.core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
        while (placed && placed->getState() != Call::State::StreamsRunning && !placed->isEnded())
            fixture.turn();
        state.PauseTiming();
        if (!placed || placed->getState() != Call::State::StreamsRunning) {
            state.SkipWithError("the call did not connect");
            return;
        }
        placed->terminate();
        for (int i = 0; i < 250 && sipp.isRunning(); ++i)
            fixture.turn();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InviteToConnected)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
