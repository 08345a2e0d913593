// Playback of a voicemail message through the real media player on a PulseAudio null sink of
// the test's own, the message trickled by the simulated platform at 32 kB/s: it plays, and its
// position moves, before the download has finished; the message's tone reaches the sink; it
// is marked heard after three seconds of listening; a seek into a part that has not arrived
// yet plays on from there once it arrives; the end rewinds.
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/QtVoicemailPlayer.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "sim/PlatformSim.h"
#include "sim/SimWav.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SoundServer.h"

#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace VoicemailInbox;

class TestVoicemailPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    SoundServer m_sound;
    sim::PlatformSim m_platform;
    QByteArray m_token;

    std::unique_ptr<VoicemailInboxCore> inbox() {
        HttpVoicemailApi::Options options;
        options.caCertificates = m_platform.caCertificates();
        auto core = std::make_unique<VoicemailInboxCore>(
            std::make_unique<HttpVoicemailApi>(m_platform.httpsUrl(), [this] { return m_token; }, options), nullptr,
            nullptr, nullptr, [] { return std::make_unique<QtVoicemailPlayer>(); });
        core->setSession(u"line-a"_s);
        [&] { QTRY_COMPARE(core->state(), u"ready"_s); }();
        return core;
    }
    // The message's audio in pieces of 3200 bytes every 100 ms: 32 kB/s.
    void trickle(const QString &id) {
        sim::SimAnswer slow;
        slow.trickleBytes = 3200;
        slow.trickleIntervalMs = 100;
        m_platform.script().add("GET", u"/api/phone/v1/voicemail/%1/audio"_s.arg(id), slow, -1, true);
    }
    // The player's and the download's state, for a failure's message.
    static QString playbackSummary(VoicemailInboxCore &core, const QString &id) {
        const std::shared_ptr<AudioStream> stream = core.clipStream(id);
        return u"position %1 of %2 ms, playing %3, loading %4, error \"%5\", received %6 of %7 bytes"_s
            .arg(core.position())
            .arg(core.duration())
            .arg(core.playing())
            .arg(core.audioLoading())
            .arg(core.audioError())
            .arg(stream ? stream->received() : -1)
            .arg(stream ? stream->total() : -1);
    }
    int audioRequests(const QString &id) const {
        return int(m_platform.requestsTo(u"/api/phone/v1/voicemail/%1/audio"_s.arg(id)).size());
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_sound.start(m_dir.filePath(u"pulse"_s), 1000), qPrintable(m_sound.error()));
        // Before the first media object: the player's output goes to the test's own server.
        qputenv("PULSE_SERVER", m_sound.address().toUtf8());
        m_platform.loadDemo();
        auto *user = m_platform.world().findUser(u"agent1"_s);
        // A 20-second message: about 640 kB, 20 s to download at 32 kB/s.
        sim::PlatformWorld::Voicemail longer;
        longer.id = u"vm-long"_s;
        longer.caller = u"+15550123004"_s;
        longer.receivedAt = QDateTime::currentDateTimeUtc();
        longer.durationSeconds = 20;
        longer.audio = sim::SimWav::tone(700, 20000);
        user->voicemails.prepend(longer);
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
    }
    void cleanupTestCase() {
        m_sound.stop();
    }

    // Plays while it downloads; the tone reaches the sink; three seconds of listening mark it
    // heard, with the download still running.
    void playsWhileDownloading() {
        trickle(u"vm-long"_s);
        auto core = inbox();
        auto *player = qobject_cast<QtVoicemailPlayer *>(core->player());
        QVERIFY(player);
        QVERIFY(player->available());
        QVERIFY(m_sound.startRecording(u"speakers"_s, 16000));
        core->select(u"vm-long"_s);
        core->playPause();
        QTRY_VERIFY_WITH_TIMEOUT(core->playing(), 10000);
        // Seen once on a loaded machine: still short of a second after ten seconds of playing.
        // What the player and the download had come to then is the next failure's first clue.
        QTRY_VERIFY2_WITH_TIMEOUT(core->position() >= 1000, qPrintable(playbackSummary(*core, u"vm-long"_s)), 10000);
        QVERIFY(core->position() < 20000);
        QTRY_VERIFY_WITH_TIMEOUT(core->listModel()->row(u"vm-long"_s)->heard, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            int(m_platform.requestsTo(u"/api/phone/v1/voicemail/vm-long/heard"_s).size()), 1, 5000);
        // All of this before the message has fully arrived.
        const std::shared_ptr<AudioStream> stream = core->clipStream(u"vm-long"_s);
        QVERIFY(stream);
        QVERIFY2(!stream->ended(), qPrintable(u"received %1 of %2"_s.arg(stream->received()).arg(stream->total())));
        QCOMPARE(audioRequests(u"vm-long"_s), 1);
        const QByteArray recorded = m_sound.stopRecording();
        std::vector<int16_t> samples(size_t(recorded.size() / 2));
        std::memcpy(samples.data(), recorded.constData(), samples.size() * 2);
        QVERIFY(samples.size() > 16000);
        const double tone = SignalAnalysis::tonePower(samples, 700, 16000);
        const double other = SignalAnalysis::tonePower(samples, 1500, 16000);
        QVERIFY2(tone > 100 * other && tone > 0, qPrintable(u"tone %1, other %2"_s.arg(tone).arg(other)));
        core->pause();
        QTRY_VERIFY(!core->playing());
    }

    // A seek past what has arrived plays on from there once the bytes come.
    void seekAhead() {
        trickle(u"vm-long"_s);
        auto core = inbox();
        core->select(u"vm-long"_s);
        core->playPause();
        QTRY_VERIFY_WITH_TIMEOUT(core->playing(), 10000);
        const std::shared_ptr<AudioStream> stream = core->clipStream(u"vm-long"_s);
        QVERIFY(stream);
        const qint64 arrivedMs = stream->received() / 32;
        const qint64 target = arrivedMs + 4000;
        QVERIFY(target < 20000);
        core->seek(target);
        QCOMPARE(core->position(), target);
        QTRY_VERIFY_WITH_TIMEOUT(core->position() > target + 500, 15000);
        QVERIFY(core->playing());
    }

    // A short message downloaded at full speed plays to its end, which rewinds; the next play
    // replays it from memory.
    void endRewinds() {
        auto core = inbox();
        QSignalSpy playing(core.get(), &VoicemailInboxCore::playingChanged);
        core->select(u"vm-2"_s); // 4 seconds
        core->playPause();
        QTRY_VERIFY_WITH_TIMEOUT(core->playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!core->playing(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(core->position(), 0, 15000); // the end's report follows the stop's

        QVERIFY(core->audioError().isEmpty());
        core->playPause();
        QTRY_VERIFY_WITH_TIMEOUT(core->playing(), 10000);
        QCOMPARE(audioRequests(u"vm-2"_s), 1);
        core->select(QString());
        QVERIFY(!core->playing());
    }
};

QTEST_GUILESS_MAIN(TestVoicemailPlayback)
#include "tst_VoicemailPlayback.moc"
