#include "sdk/AudioDevice.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/WavFile.h"
#include "sdk/FileLayer.h"
#include "sdk/engine/VideoPattern.h"

#include "VideoRecordingFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>

using namespace tavrel;

namespace {
class EofCounter : public PlayerListener {
public:
    void onEofReached(const std::shared_ptr<Player> &player) override {
        ++count;
        stateAtEof = player->getState();
    }
    int count = 0;
    Player::State stateAtEof = Player::State::Closed;
};

// The writer's picture `frame` at (x, y) (luma x + y + 6 per frame, chroma by position), as
// RGB by the BT.601 studio-range formula in floating point.
std::array<int, 3> writtenColour(int frame, int x, int y) {
    const double luma = 1.164 * (((x + y + 6 * frame) & 0xFF) - 16);
    const double u = 160 + (y / 2) / 2 - 128, v = 100 + (x / 2) / 2 - 128;
    const auto byte = [](double value) { return int(std::lround(std::clamp(value, 0.0, 255.0))); };
    return {byte(luma + 1.596 * v), byte(luma - 0.392 * u - 0.813 * v), byte(luma + 2.017 * u)};
}

// Whether the shown picture is the writer's picture `frame`, within the lossy codec's error, at
// points away from the gradient's wrap.
bool showsWrittenFrame(const VideoPattern &source, int frame) {
    const auto picture = source.shownPicture();
    if (!picture || picture->width != 160 || picture->height != 120)
        return false;
    for (const auto &[x, y] : {std::pair{40, 30}, std::pair{60, 20}, std::pair{20, 50}}) {
        const auto expected = writtenColour(frame, x, y);
        const uint8_t *pixel = picture->rgba.data() + (size_t(y) * 160 + size_t(x)) * 4;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(pixel[c]) - expected[size_t(c)]) > 16)
                return false;
    }
    return true;
}

std::shared_ptr<Core> startedCore() {
    auto core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    TestControl::useManualClock(core);
    core->start();
    core->iterate();
    return core;
}
} // namespace

class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    void playsToEndOfFile();
    void pauseAndSeek();
    void refusesWhatIsNoWav_data();
    void refusesWhatIsNoWav();
    void unknownCardGivesNoPlayer();
    void recorderWritesWhatItRan();
    void containerFollowsName_data();
    void containerFollowsName();
    void callFilePlayer();
    void playLocalOnRingingDevice();
    void showsVideoAtPosition();
    void oversizedVideoStopsSoundPlaysOn();

private:
    QTemporaryDir m_dir;
};

void TestPlayer::playsToEndOfFile() {
    auto core = startedCore();
    const std::string file = (m_dir.path() + "/ring.wav").toStdString();
    QVERIFY(WavFile::writeSilence(file, 500));
    auto player = core->createLocalPlayer("", "", nullptr);
    QVERIFY(player);
    auto eof = std::make_shared<EofCounter>();
    player->addListener(eof);
    QCOMPARE(player->open(file), 0);
    QCOMPARE(player->getDuration(), 500);
    QCOMPARE(player->getState(), Player::State::Paused);
    QCOMPARE(player->start(), 0);
    TestControl::advanceClock(core, 499);
    core->iterate();
    QCOMPARE(eof->count, 0);
    QCOMPARE(player->getCurrentPosition(), 499);
    TestControl::advanceClock(core, 1);
    core->iterate();
    QCOMPARE(eof->count, 1);
    QCOMPARE(eof->stateAtEof, Player::State::Paused);
    QCOMPARE(player->getCurrentPosition(), 500);
    // Rewound and started again it plays out again: the ringtone loop relies on it.
    QCOMPARE(player->seek(0), 0);
    QCOMPARE(player->start(), 0);
    TestControl::advanceClock(core, 500);
    core->iterate();
    QCOMPARE(eof->count, 2);
    player->removeListener(eof);
    player->seek(0);
    player->start();
    TestControl::advanceClock(core, 500);
    core->iterate();
    QCOMPARE(eof->count, 2);
}

void TestPlayer::pauseAndSeek() {
    auto core = startedCore();
    const std::string file = (m_dir.path() + "/msg.wav").toStdString();
    QVERIFY(WavFile::writeSilence(file, 1000, 16000, 2));
    auto player = core->createLocalPlayer("", "", nullptr);
    QCOMPARE(player->open(file), 0);
    QCOMPARE(player->getDuration(), 1000);
    player->start();
    TestControl::advanceClock(core, 300);
    QCOMPARE(player->pause(), 0);
    TestControl::advanceClock(core, 5000);
    core->iterate();
    QCOMPARE(player->getCurrentPosition(), 300);
    QCOMPARE(player->getState(), Player::State::Paused);
    QCOMPARE(player->seek(900), 0);
    QVERIFY(player->seek(1001) != 0);
    QVERIFY(player->seek(-1) != 0);
    player->close();
    QCOMPARE(player->getState(), Player::State::Closed);
    QVERIFY(player->start() != 0);
}

void TestPlayer::refusesWhatIsNoWav_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("text") << QByteArray("hello");
    QTest::newRow("RIFF without data") << QByteArray("RIFF\x04\x00\x00\x00WAVE", 12);
}

void TestPlayer::refusesWhatIsNoWav() {
    QFETCH(QByteArray, content);
    auto core = startedCore();
    const QString path = m_dir.path() + "/bad.wav";
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    auto player = core->createLocalPlayer("", "", nullptr);
    QVERIFY(player->open(path.toStdString()) != 0);
    QCOMPARE(player->getState(), Player::State::Closed);
}

// A short sound played once on the device marked for ringing (the output without one); a new
// sound replaces the one still playing; the player goes at the end; a file that is no sound
// plays nothing.
void TestPlayer::playLocalOnRingingDevice() {
    auto core = startedCore();
    const std::string file = (m_dir.path() + "/chat.wav").toStdString();
    QVERIFY(WavFile::writeSilence(file, 300));
    QCOMPARE(core->playLocal(file), 0);
    auto first = TestControl::localSound(core);
    QVERIFY(first);
    QCOMPARE(first->getSoundCardId(), core->getOutputAudioDevice()->getId());
    QCOMPARE(first->getState(), Player::State::Playing);

    for (const auto &device : core->getExtendedAudioDevices())
        device->setUseForRinging(device->getId() == "Sim: Headset" &&
                                 device->hasCapability(AudioDevice::Capabilities::CapabilityPlay));
    QCOMPARE(core->playLocal(file), 0);
    const auto second = TestControl::localSound(core);
    QVERIFY(second && second != first);
    QCOMPARE(first->getState(), Player::State::Closed);
    QCOMPARE(second->getSoundCardId(), std::string("Sim: Headset"));
    TestControl::advanceClock(core, 300);
    core->iterate();
    core->iterate();
    QVERIFY(!TestControl::localSound(core));

    const std::string text = (m_dir.path() + "/not-a-sound.wav").toStdString();
    QFile bad(QString::fromStdString(text));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("hello");
    bad.close();
    QCOMPARE(core->playLocal(text), -1);
    QVERIFY(!TestControl::localSound(core));
    QCOMPARE(core->playLocal((m_dir.path() + "/missing.wav").toStdString()), -1);
}

void TestPlayer::unknownCardGivesNoPlayer() {
    auto core = startedCore();
    QVERIFY(!core->createLocalPlayer("Sim: Nowhere", "", nullptr));
    // A capture-only card cannot play.
    QVERIFY(!core->createLocalPlayer("Sim: Built-in Microphone", "", nullptr));
    QVERIFY(core->createLocalPlayer("Sim: Built-in Speakers", "", nullptr));
}

void TestPlayer::recorderWritesWhatItRan() {
    auto core = startedCore();
    auto recorder = core->createRecorder();
    QVERIFY(recorder);
    const std::string file = (m_dir.path() + "/rec.wav").toStdString();
    QCOMPARE(recorder->open(file), 0);
    QCOMPARE(recorder->start(), 0);
    QCOMPARE(recorder->getState(), Recorder::State::Running);
    TestControl::advanceClock(core, 1500);
    recorder->pause();
    TestControl::advanceClock(core, 1000);
    recorder->close();
    QCOMPARE(recorder->getState(), Recorder::State::Closed);
    const auto info = WavFile::read(file);
    QVERIFY(info);
    QCOMPARE(info->durationMs(), int64_t(1500));
    QVERIFY(core->createRecorder()->open((m_dir.path() + "/no/such/dir/x.wav").toStdString()) != 0);
}

// The recorder writes Matroska with one Opus track for .mka and .mkv names (in any case) and
// WAV for .wav; the player tells them apart by content, so WAV under a .mkv name still plays.
// Every recording is owner-only.
void TestPlayer::containerFollowsName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matroska");
    QTest::newRow("mka") << "voice.mka" << true;
    QTest::newRow("MKV upper case") << "call.MKV" << true;
    QTest::newRow("wav") << "call.wav" << false;
}

void TestPlayer::containerFollowsName() {
    QFETCH(QString, name);
    QFETCH(bool, matroska);
    auto core = startedCore();
    auto params = core->createRecorderParams();
    params->setFileFormat(MediaFileFormat::Mkv);
    params->setVideoCodec("");
    auto recorder = core->createRecorder(params);
    QVERIFY(recorder);
    QCOMPARE(recorder->getParams()->getFileFormat(), MediaFileFormat::Mkv);
    const QString path = m_dir.filePath(name);
    QCOMPARE(recorder->open(path.toStdString()), 0);
    QCOMPARE(recorder->start(), 0);
    TestControl::advanceClock(core, 1200);
    recorder->close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Read as bytes here, not by the code that wrote them: the EBML magic, the DocType and the
    // Opus codec id of the Matroska specification.
    QCOMPARE(bytes.startsWith("\x1A\x45\xDF\xA3"), matroska);
    QCOMPARE(bytes.contains("matroska") && bytes.contains("A_OPUS"), matroska);
    QCOMPARE(bytes.startsWith("RIFF"), !matroska);
    QCOMPARE(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFileDevice::Permissions());
    QVERIFY(!QFile::exists(QString::fromStdString(FileLayer::temporaryPathFor(path.toStdString()))));

    auto player = core->createLocalPlayer("", "", nullptr);
    QCOMPARE(player->open(path.toStdString()), 0);
    // Opus pads its last frame and the decoder its start: within a frame or two.
    QVERIFY2(qAbs(player->getDuration() - 1200) <= 40, qPrintable(QString::number(player->getDuration())));
    QVERIFY(!player->getIsVideoAvailable());
    player->close();

    // WAV written under a Matroska name by an earlier version plays by its content.
    const QString legacy = m_dir.filePath(u"legacy.mkv"_qs);
    QVERIFY(WavFile::writeSilence(legacy.toStdString(), 700));
    QCOMPARE(player->open(legacy.toStdString()), 0);
    QCOMPARE(player->getDuration(), 700);
}

void TestPlayer::callFilePlayer() {
    auto core = startedCore();
    auto params = core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@example.org"));
    core->addAccount(core->createAccount(params));
    SimulatedCallParty::Script answer;
    answer.onInvite = SimulatedCallParty::OnInvite::Answer;
    TestControl::party(core, "bob")->setScript(answer);
    auto call = core->inviteAddress(Address::parse("sip:bob@sip.example.org"));
    core->iterate();
    auto player = call->getPlayer();
    QVERIFY(player);
    QCOMPARE(call->getPlayer(), player);
    QVERIFY(player->isForCall());
    QCOMPARE(player->getCall(), call);
    const std::string file = (m_dir.path() + "/drop.wav").toStdString();
    QVERIFY(WavFile::writeSilence(file, 800));
    auto eof = std::make_shared<EofCounter>();
    player->addListener(eof);
    QCOMPARE(player->open(file), 0);
    QCOMPARE(player->start(), 0);
    TestControl::advanceClock(core, 800);
    core->iterate();
    QCOMPARE(eof->count, 1);
    core->setMediaResourceMode(1);
    QCOMPARE(core->getMediaResourceMode(), 1);
    // The call's end closes its player.
    player->start();
    call->terminate();
    core->iterate();
    QCOMPARE(player->getState(), Player::State::Closed);
}

QTEST_GUILESS_MAIN(TestPlayer)
// A video call's recording (VP8 in Matroska, written by FFmpeg's libraries here): the player
// decodes its picture track on a thread of its own and shows the picture due at the position:
// the first at open, the one of the second while playing, the one sought to, the last at the end.
void TestPlayer::showsVideoAtPosition() {
    auto core = startedCore();
    const QString file = m_dir.path() + "/video.mkv";
    QVERIFY(VideoRecordingFile::write(file, 2000));
    auto player = core->createLocalPlayer("", "", nullptr);
    auto eof = std::make_shared<EofCounter>();
    player->addListener(eof);
    QCOMPARE(player->open(file.toStdString()), 0);
    QVERIFY(player->getIsVideoAvailable());
    const auto source = player->getVideoSource();
    QVERIFY(source && source->isFed());
    QTRY_VERIFY(showsWrittenFrame(*source, 0));
    QCOMPARE(source->shownPicture()->rgba.size(), size_t(160 * 120 * 4));

    QCOMPARE(player->start(), 0);
    TestControl::advanceClock(core, 1000);
    core->iterate();
    QTRY_VERIFY(showsWrittenFrame(*source, 10));
    // Decoded in step: up to the picture due and at most the next one, not the whole track.
    QVERIFY2(player->getDecodedVideoFrames() <= 12, qPrintable(QString::number(player->getDecodedVideoFrames())));

    QCOMPARE(player->pause(), 0);
    QCOMPARE(player->seek(0), 0);
    QTRY_VERIFY(showsWrittenFrame(*source, 0));
    QCOMPARE(player->seek(1500), 0);
    QTRY_VERIFY(showsWrittenFrame(*source, 15));

    QCOMPARE(player->start(), 0);
    TestControl::advanceClock(core, 500);
    core->iterate();
    core->iterate();
    QCOMPARE(eof->count, 1);
    QTRY_VERIFY(showsWrittenFrame(*source, 19));
    QVERIFY(!player->isVideoStopped());

    // Closed, the same source turns black (a renderer may still hold it); a sound file has none.
    player->close();
    QVERIFY(!source->shownPicture());
    QVERIFY(!player->getVideoSource());
    const std::string wav = (m_dir.path() + "/sound.wav").toStdString();
    QVERIFY(WavFile::writeSilence(wav, 300));
    QCOMPARE(player->open(wav), 0);
    QVERIFY(!player->getIsVideoAvailable());
    QVERIFY(!player->getVideoSource());
    player->removeListener(eof);
}

// A picture wider than the player takes stops the video: nothing is shown, and the sound still
// plays to its end.
void TestPlayer::oversizedVideoStopsSoundPlaysOn() {
    auto core = startedCore();
    const QString file = m_dir.path() + "/wide.mkv";
    QVERIFY(VideoRecordingFile::write(file, 500, QSize(4112, 16)));
    auto player = core->createLocalPlayer("", "", nullptr);
    auto eof = std::make_shared<EofCounter>();
    player->addListener(eof);
    QCOMPARE(player->open(file.toStdString()), 0);
    QCOMPARE(player->getDuration(), 500);
    QTRY_VERIFY(player->isVideoStopped());
    QVERIFY(player->getVideoSource());
    QVERIFY(!player->getVideoSource()->shownPicture());
    QCOMPARE(player->start(), 0);
    TestControl::advanceClock(core, 500);
    core->iterate();
    core->iterate();
    QCOMPARE(eof->count, 1);
    QCOMPARE(player->getCurrentPosition(), 500);
    player->removeListener(eof);
}

#include "tst_Player.moc"
