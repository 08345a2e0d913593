// The voicemail inbox's two costs a user feels. Time to first audio: from play to the first
// audible sample at a PulseAudio null sink of the benchmark's own (read back through parec,
// whose own buffering is included), for a message streamed from the platform simulator at full
// speed and trickled at 32 kB/s; the media backend opens the stream once its probe has seen
// about five seconds of audio, so the trickled figure is dominated by those five seconds. The merge: one list reply of 500
// entries (ten of them new) read, merged into a full cache (500 entries, 2000 known ids), shown
// row by row and serialised for the cache, on the GUI thread.
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/QtVoicemailPlayer.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "sim/PlatformSim.h"
#include "sim/SimWav.h"
#include "tests/support/SoundServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdlib>

using namespace VoicemailInbox;

namespace {

// The list client of the merge benchmark: the reply is handed over by the benchmark itself.
class HeldListApi : public IVoicemailApi {
public:
    Callback pending;
    void list(Callback callback) override { pending = std::move(callback); }
    void streamAudio(const QString &, AudioHandlers handlers) override {
        if (handlers.onDone)
            handlers.onDone(ApiReply{404, {}, {}});
    }
    void markHeard(const QString &, Callback) override {}
    void remove(const QString &, Callback) override {}
};

QByteArray listBody(int firstId, int count) {
    QJsonArray items;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        const int id = firstId + count - 1 - i; // newest first
        items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("vm-%1").arg(id)},
                                 {QStringLiteral("callerNumber"), QStringLiteral("+1555%1").arg(1000000 + id % 997)},
                                 {QStringLiteral("receivedAt"), double(now - (count - i) * 60)},
                                 {QStringLiteral("durationSeconds"), 30 + id % 60},
                                 {QStringLiteral("heard"), id % 3 == 0},
                                 {QStringLiteral("transcript"), QStringLiteral("Please call me back about order %1.").arg(id)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
}

void BM_MergeFullPage(benchmark::State &state) {
    auto api = std::make_unique<HeldListApi>();
    HeldListApi *held = api.get();
    CacheState full;
    full.page = parseList(listBody(0, 500));
    full.baseline = true;
    for (int i = 0; i < 2000; ++i)
        full.known.insert(QStringLiteral("old-%1").arg(i));
    for (const Entry &e : full.page.entries)
        full.known.insert(e.id);
    CacheIo io;
    io.read = [bytes = Cache::serialize(full)](const QString &) { return bytes; };
    io.write = [](const QString &, const QByteArray &) { return true; };
    QTemporaryDir dir;
    // The load asks whether the file exists before it reads it.
    QFile marker(QDir(dir.path()).filePath(QStringLiteral("voicemail-inbox")));
    auto cache = std::make_unique<Cache>(marker.fileName(), io);
    QDir().mkpath(marker.fileName());
    QFile(cache->pathFor(QStringLiteral("line"))).open(QIODevice::WriteOnly);
    VoicemailInboxCore inbox(std::move(api), std::move(cache), nullptr, nullptr, {});
    inbox.setSession(QStringLiteral("line"));
    while (inbox.state() != QStringLiteral("ready") && inbox.state() != QStringLiteral("empty")) {
        if (held->pending) {
            auto callback = std::move(held->pending);
            held->pending = nullptr;
            callback(ApiReply{200, listBody(0, 500), QStringLiteral("application/json")});
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    int first = 10;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray body = listBody(first, 500); // ten new on top, ten gone at the bottom
        first += 10;
        inbox.refresh();
        auto callback = std::move(held->pending);
        held->pending = nullptr;
        state.ResumeTiming();
        callback(ApiReply{200, body, QStringLiteral("application/json")});
    }
    state.counters["rows"] = inbox.listModel()->rowCount();
}
BENCHMARK(BM_MergeFullPage)->Unit(benchmark::kMillisecond);

struct AudioWorld {
    QTemporaryDir dir;
    SoundServer sound;
    sim::PlatformSim platform;
    QByteArray token;
    bool ok = false;

    AudioWorld() {
        if (!sound.start(dir.filePath(QStringLiteral("pulse")), 1000))
            return;
        qputenv("PULSE_SERVER", sound.address().toUtf8());
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        platform.loadDemo();
        sim::PlatformWorld::Voicemail message;
        message.id = QStringLiteral("vm-bench");
        message.caller = QStringLiteral("+15550123004");
        message.receivedAt = QDateTime::currentDateTimeUtc();
        message.durationSeconds = 20;
        message.audio = sim::SimWav::tone(700, 20000);
        platform.world().findUser(QStringLiteral("agent1"))->voicemails.prepend(message);
        ok = platform.start();
        token = platform.sessionTokenFor(QStringLiteral("agent1"));
    }
};

AudioWorld &audioWorld() {
    static AudioWorld world;
    return world;
}

// Whether the recording holds an audible sample from the given byte offset on.
bool audibleFrom(const QByteArray &recorded, qsizetype from) {
    for (qsizetype i = from & ~qsizetype(1); i + 1 < recorded.size(); i += 2) {
        const qint16 sample = qint16(quint8(recorded[i]) | (quint8(recorded[i + 1]) << 8));
        if (std::abs(int(sample)) > 2000)
            return true;
    }
    return false;
}

void BM_TimeToFirstAudio(benchmark::State &state) {
    AudioWorld &world = audioWorld();
    if (!world.ok) {
        state.SkipWithError("no sound server or simulator");
        return;
    }
    const bool trickled = state.range(0) == 1;
    world.platform.script().clear();
    if (trickled) {
        sim::SimAnswer slow;
        slow.trickleBytes = 3200;
        slow.trickleIntervalMs = 100;
        world.platform.script().add("GET", QStringLiteral("/api/phone/v1/voicemail/vm-bench/audio"), slow, -1, true);
    }
    HttpVoicemailApi::Options options;
    options.caCertificates = world.platform.caCertificates();
    for (auto _ : state) {
        VoicemailInboxCore inbox(std::make_unique<HttpVoicemailApi>(world.platform.httpsUrl(),
                                                                    [&world] { return world.token; }, options),
                                 nullptr, nullptr, nullptr, [] { return std::make_unique<QtVoicemailPlayer>(); });
        inbox.setSession(QStringLiteral("line"));
        while (inbox.state() != QStringLiteral("ready"))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        inbox.player(); // the media backend is loaded once, not timed
        world.sound.startRecording(QStringLiteral("speakers"), 16000);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) // the capture runs; what it holds before play is dropped
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        world.sound.takeRecorded();
        QElapsedTimer clock;
        inbox.select(QStringLiteral("vm-bench"));
        clock.start();
        inbox.playPause();
        qint64 heardAt = -1;
        while (heardAt < 0 && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (audibleFrom(world.sound.takeRecorded(), 0))
                heardAt = clock.elapsed();
        }
        world.sound.stopRecording();
        state.SetIterationTime(double(heardAt < 0 ? 20000 : heardAt) / 1000.0);
        inbox.pause();
        inbox.select(QString());
    }
}
BENCHMARK(BM_TimeToFirstAudio)->Arg(0)->Arg(1)->ArgNames({"trickled"})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
