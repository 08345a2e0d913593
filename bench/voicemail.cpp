// The voicemail-drop service's standing cost. One publish with five 60-second messages in the
// selected scope (the manifest is read and decoded each time; the messages themselves are not),
// and the CPU the service takes over a minute with drop enabled and no call: the goal is no
// measurable cost (nothing plays or records, so its 250 ms tick does not run).
#include "model/voicemail/Service.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <ctime>

namespace {

Voicemail::StorageIo benchFileHooks() {
    return {[](const QString &path) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            },
            [](const QString &path, const QByteArray &bytes) {
                QFile file(path);
                return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
            },
            [] { return true; }};
}

QByteArray benchSixtySeconds() {
    QByteArray wav = QByteArray::fromHex("524946460000000057415645666d74201000000001000100803e0000007d0000020010006461746100000000");
    wav.append(QByteArray(1920000, '\0'));
    qToLittleEndian<quint32>(quint32(wav.size() - 8), wav.data() + 4);
    qToLittleEndian<quint32>(quint32(wav.size() - 44), wav.data() + 40);
    return wav;
}

struct BenchService {
    QTemporaryDir dir;
    std::shared_ptr<tavrel::Core> core;
    std::unique_ptr<Voicemail::Service> service;
    QVariantMap last;
    BenchService() {
        core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        core->start();
        auto params = core->createAccountParams();
        params->setIdentityAddress(tavrel::Address::parse("sip:alice@example.org"));
        core->addAccount(core->createAccount(params));
        auto config = core->getConfig();
        config->setBool("voicemail_drop", "enabled", true);
        config->setString("voicemail_drop", "organization_id", "org");
        config->setString("voicemail_drop", "campaign_ids", "c1");
        config->setString("voicemail_drop", "management", "agents");
        service = std::make_unique<Voicemail::Service>(core, dir.filePath(QStringLiteral("voicemail")), benchFileHooks());
        service->setSink([this](const QVariantMap &state) { last = state; });
        service->setRole(Voicemail::Service::accountKey(core->getDefaultAccount()), QStringLiteral("agent"), true);
        service->command(QStringLiteral("campaign"), QStringLiteral("c1"), 0);
        const QByteArray wav = benchSixtySeconds();
        for (int slot = 1; slot <= 5; ++slot)
            service->command(QStringLiteral("importBytes"),
                             QVariantMap{{QStringLiteral("wav"), wav}, {QStringLiteral("scopeKey"), last.value(QStringLiteral("scopeKey"))}},
                             slot);
    }
};

void BM_PublishFiveMessages(benchmark::State &state) {
    BenchService s;
    if (s.last.value(QStringLiteral("recordings")).toList().size() != 5) {
        state.SkipWithError("the five messages were not imported");
        return;
    }
    for (auto _ : state)
        s.service->tickForTest(); // one tick is one publish
    s.service->shutdown();
    s.core->stop();
}
BENCHMARK(BM_PublishFiveMessages)->Unit(benchmark::kMicrosecond);

// Process CPU over a minute of the event loop beside the service signed in with five messages:
// nothing plays or records, so its tick does not run.
void BM_IdleMinute(benchmark::State &state) {
    BenchService s;
    for (auto _ : state) {
        const std::clock_t cpuBefore = std::clock();
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["cpu_ms_per_minute"] = double(std::clock() - cpuBefore) * 1000.0 / CLOCKS_PER_SEC;
    }
    s.service->shutdown();
    s.core->stop();
}
BENCHMARK(BM_IdleMinute)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
