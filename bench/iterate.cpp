// Cost of one idle iterate() of a started SDK core with one registered line: the work the
// 20 ms iterate timer of the core owner costs when nothing happens (50 cycles a second).
#include "sdk/Factory.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_IdleIterate(benchmark::State &state) {
    QTemporaryDir dir;
    const std::string rc = (dir.path() + QStringLiteral("/tavrelrc")).toStdString();
    {
        QFile file(QString::fromStdString(rc));
        file.open(QIODevice::WriteOnly);
        file.write("[proxy_0]\nreg_identity=sip:alice@example.com\n"
                   "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n");
    }
    auto factory = tavrel::Factory::get();
    auto core = factory->createCoreWithConfig(factory->createConfigWithFactory(rc, ""), nullptr);
    core->start();
    for (int i = 0; i < 200 && core->getAccountList().front()->getState() != tavrel::RegistrationState::Ok; ++i)
        core->iterate();
    if (core->getGlobalState() != tavrel::GlobalState::On) {
        state.SkipWithError("the core did not start");
        return;
    }
    for (auto _ : state)
        core->iterate();
    // At 50 cycles a second the share of one CPU core is 50 x the time per cycle.
    core->stop();
}
BENCHMARK(BM_IdleIterate);

} // namespace

BENCHMARK_MAIN();
