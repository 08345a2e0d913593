// The player, the voice recorder and the audio-device follower on a PulseAudio server of the
// test's own, through the real SDK thread and the real engine's sound cards: what is played is
// heard on the chosen sink and not on the other (parec of each monitor); a voice message
// recorded from the sine source holds the tone, paused or not, with the length the recorder
// reported; a live call (through kamailio to sipp, on loopback) follows sinks that pactl loads and
// unloads; a call the call recorder wrote is listed on the recordings page's list and heard back.
#include "app/App.h"
#include "core/media/RecorderCore.h"
#include "core/media/RecorderGui.h"
#include "core/media/RecordingCore.h"
#include "core/media/RecordingGui.h"
#include "core/media/RecordingList.h"
#include "core/media/RecordingProxy.h"
#include "core/media/SoundPlayerCore.h"
#include "model/setting/SettingsModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"

#include "sdk/AudioDevice.h"
#include "sdk/Call.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;
using PlaybackState = TavrelEnums::PlaybackState;
using RecorderState = TavrelEnums::RecorderState;

namespace {
const QString kHeadset = u"PulseAudio: Test-Headset"_s;
const QString kSpeakers = u"PulseAudio: Test-Speakers"_s;
constexpr int kRate = 8000; // of the monitors' recordings

// A 16-bit mono PCM WAV of a sine, written here byte by byte (not by the SDK's writer).
QByteArray sineWav(double frequency, int rate, int durationMs) {
    const std::vector<int16_t> samples = SignalAnalysis::sine(frequency, rate, size_t(rate) * durationMs / 1000, 8000);
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray bytes;
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); bytes.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); bytes.append(b, 2); };
    bytes.append("RIFF");
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    for (int16_t sample : samples)
        u16(quint16(sample));
    return bytes;
}
std::vector<int16_t> pcm(const QByteArray &raw) {
    std::vector<int16_t> out(size_t(raw.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return out;
}
// The 1000 Hz power of the loudest second of what was heard.
double tonePower(const QByteArray &raw) {
    const std::vector<int16_t> heard = pcm(raw);
    double best = 0.0;
    for (size_t from = 0; from + kRate <= heard.size(); from += kRate / 4)
        best = std::max(best, SignalAnalysis::tonePower(heard.data() + from, kRate, 1000, kRate));
    return best;
}
} // namespace

class TestMediaOnSoundServer : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_root;
    SoundServer m_sound;
    RealLineWorld m_world;
    QString m_folder;
    std::shared_ptr<SettingsModel> m_settings;

    QStringList playbackIds() {
        return inSdk([&] {
            QStringList ids;
            for (const auto &device : m_core->getExtendedAudioDevices())
                if (device->hasCapability(tavrel::AudioDevice::Capabilities::CapabilityPlay))
                    ids << QString::fromStdString(device->getId());
            return ids;
        });
    }
    // Both monitors recorded, once they deliver in small steps (the null sink renders ahead by
    // its latency until its monitor's reader asks for less).
    bool recordBothSinks() {
        if (!m_sound.startRecording(u"headset"_s, kRate) || !m_sound.startSecondRecording(u"speakers"_s, kRate))
            return false;
        if (!QTest::qWaitFor([&] { return m_sound.recordedBytes() > 0 && m_sound.secondRecordedBytes() > 0; }, 30000))
            return false;
        const qint64 warm = m_sound.recordedBytes();
        return QTest::qWaitFor([&] { return m_sound.recordedBytes() > warm; }, 30000);
    }
    // Plays the file on the playback device of the settings to its end; what each sink heard.
    QPair<QByteArray, QByteArray> playHeard(const QString &file) {
        if (!recordBothSinks())
            return {};
        auto player = SoundPlayerCore::create();
        if (!QTest::qWaitFor([&] { return bool(player->getModel()); }, 10000))
            return {};
        player->setSource(file);
        waitSdkIdle();
        QSignalSpy eof(player.data(), &SoundPlayerCore::eofReached);
        emit player->lPlay();
        if (!QTest::qWaitFor([&] { return player->getPlaybackState() == PlaybackState::PlayingState; }, 10000))
            return {};
        if (!eof.wait(30000))
            return {};
        // The sink's last samples reach the monitor a little later.
        const qint64 end = m_sound.recordedBytes();
        (void)QTest::qWaitFor([&] { return m_sound.recordedBytes() >= end + kRate; }, 30000);
        return {m_sound.stopRecording(), m_sound.stopSecondRecording()};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        QVERIFY2(m_sound.start(m_root.filePath(u"pulse"_s), 1000), qPrintable(m_sound.error()));
        bool ok = false;
        m_sound.pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name=headset"_s,
                       u"sink_properties=device.description=Test-Headset"_s},
                      &ok);
        QVERIFY(ok);
        // libpulse in this process talks to the test's server.
        qputenv("PULSE_SERVER", m_sound.address().toUtf8());
        m_folder = m_root.filePath(u"saved"_s);
        // The program's line policy (TLS to the edge, SRTP) holds: calls go through kamailio.
        QVERIFY2(m_world.start(m_root.path()), qPrintable(m_world.error()));
        const QByteArray rc = RealLineWorld::tavrelrc() + "saved_calls_folder=" + m_folder.toUtf8() + "\n";
        QVERIFY(startCoreModel(u"rurumediasound"_s, rc, [this] { m_settings = SettingsModel::create(); }));
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(playbackIds().contains(kHeadset) && playbackIds().contains(kSpeakers), 30000);
        inSdk([&] { m_settings->setPlaybackDevice(QVariantMap{{u"id"_s, kHeadset}}); });
        QTRY_COMPARE(inSdk([&] { return m_settings->getPlaybackDevice().value(u"id"_s).toString(); }), kHeadset);
    }
    void cleanupTestCase() {
        m_settings.reset();
        if (m_core)
            inSdk([&] { m_core->terminateAllCalls(); });
        stopCoreModel();
        m_world.stop();
        m_sound.stop();
    }
    void cleanup() { waitSdkIdle(); }

    // During a live call a sink plugged in takes the call off the default device and gives it
    // back when it goes; a device the user chose for the call stays while it exists, then the
    // call falls back to the default.
    void liveCallFollowsSinks() {
        QTemporaryDir folder;
        SippPeer sipp;
        QVERIFY2(sipp.start(folder.path(), RealLineWorld::answeringScenario(), {}, rtpEchoArguments(freeSippMediaPorts())),
                 qPrintable(sipp.error()));
        const std::string address = RealLineWorld::farAddress(sipp.port()).toStdString();
        const auto call = inSdk([&] { return m_core->inviteAddress(m_core->interpretUrl(address, false)); });
        QVERIFY(call);
        const auto state = [&] { return inSdk([&] { return call->getState(); }); };
        QTRY_COMPARE_WITH_TIMEOUT(state(), tavrel::Call::State::StreamsRunning, 30000);
        const auto output = [&] {
            return inSdk([&] {
                const auto device = call->getOutputAudioDevice();
                return device ? QString::fromStdString(device->getId()) : QString();
            });
        };
        QCOMPARE(output(), kHeadset);
        QStringList modules;
        const auto plug = [&](const QString &name) {
            bool ok = false;
            const QString module = QString::fromLatin1(
                m_sound
                    .pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + name.toLower(),
                            u"sink_properties=device.description="_s + name},
                           &ok)
                    .trimmed());
            modules << module;
            return ok ? module : QString();
        };
        const auto unplug = [&](const QString &module) {
            bool ok = false;
            m_sound.pactl({u"unload-module"_s, module}, &ok);
            modules.removeAll(module);
            return ok;
        };
        const auto unplugAll = qScopeGuard([&] {
            for (const QString &module : QStringList(modules))
                m_sound.pactl({u"unload-module"_s, module});
        });

        const QString usb = plug(u"Test-Usb"_s);
        QVERIFY(!usb.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(output(), u"PulseAudio: Test-Usb"_s, 30000);
        QVERIFY(unplug(usb));
        QTRY_COMPARE_WITH_TIMEOUT(output(), kHeadset, 30000);

        // A device the follower set gives way to a newer one.
        const QString dock = plug(u"Test-Dock"_s);
        QTRY_COMPARE_WITH_TIMEOUT(output(), u"PulseAudio: Test-Dock"_s, 30000);
        const QString usbAgain = plug(u"Test-Usb"_s);
        QTRY_COMPARE_WITH_TIMEOUT(output(), u"PulseAudio: Test-Usb"_s, 30000);
        // The user puts the call back on the dock: a new sink does not take it.
        inSdk([&] {
            for (const auto &device : m_core->getExtendedAudioDevices())
                if (device->getId() == "PulseAudio: Test-Dock" &&
                    device->hasCapability(tavrel::AudioDevice::Capabilities::CapabilityPlay))
                    call->setOutputAudioDevice(device);
        });
        QTRY_COMPARE(output(), u"PulseAudio: Test-Dock"_s);
        const QString extra = plug(u"Test-Extra"_s);
        // Once the core lists it, the follower has handled the change.
        QTRY_VERIFY_WITH_TIMEOUT(playbackIds().contains(u"PulseAudio: Test-Extra"_s), 30000);
        waitSdkIdle();
        QCOMPARE(output(), u"PulseAudio: Test-Dock"_s);
        // Until it goes.
        QVERIFY(unplug(dock));
        QTRY_VERIFY_WITH_TIMEOUT(output() != u"PulseAudio: Test-Dock"_s, 30000);
        QVERIFY2(!output().isEmpty(), "no device");
        QVERIFY(unplug(usbAgain));
        QVERIFY(unplug(extra));
        QTRY_COMPARE_WITH_TIMEOUT(output(), kHeadset, 30000);
        QCOMPARE(state(), tavrel::Call::State::StreamsRunning);

        inSdk([&] { call->terminate(); });
        QTRY_COMPARE_WITH_TIMEOUT(state(), tavrel::Call::State::Released, 30000);
    }

    // A 1000 Hz file played on the chosen sink is heard there, and the other sink stays silent.
    void heardOnTheChosenSink() {
        const QString file = m_root.filePath(u"tone.wav"_s);
        QVERIFY(writeFileBytes(file, sineWav(1000, 48000, 1500)));
        const auto [headset, speakers] = playHeard(file);
        QVERIFY(headset.size() >= 2 * kRate);
        const double heard = tonePower(headset), other = tonePower(speakers);
        // A sine of amplitude 8000 gives 16e6; the chosen sink hears a good part of it.
        QVERIFY2(heard > 1e6, qPrintable(QString::number(heard)));
        QVERIFY2(other * 1000.0 < heard, qPrintable(u"%1 %2"_s.arg(other).arg(heard)));
    }

    // A call recorded by the call recorder (sipp echoes the 1000 Hz source back) into the saved
    // calls folder under the program's file name grammar: the recordings list shows it first,
    // with the call's party and a length, and its playback is heard on the chosen sink.
    void callRecordingListedAndHeard() {
        QTemporaryDir folder;
        SippPeer sipp;
        QVERIFY2(sipp.start(folder.path(), RealLineWorld::answeringScenario(), {}, rtpEchoArguments(freeSippMediaPorts())),
                 qPrintable(sipp.error()));
        QVERIFY(QDir().mkpath(m_folder));
        const QString file = QDir(m_folder).filePath(Utils::generateSavedFilename(u"sipp"_s, QString()) + u".mkv"_s);
        const std::string address = RealLineWorld::farAddress(sipp.port()).toStdString();
        const auto call = inSdk([&] {
            auto params = m_core->createCallParams(nullptr);
            params->setRecordFile(file.toStdString());
            return m_core->inviteAddressWithParams(m_core->interpretUrl(address, false), params);
        });
        QVERIFY(call);
        const auto state = [&] { return inSdk([&] { return call->getState(); }); };
        QTRY_COMPARE_WITH_TIMEOUT(state(), tavrel::Call::State::StreamsRunning, 30000);
        inSdk([&] { call->startRecording(); });
        // Two seconds of the call, by the call's own clock.
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([&] { return call->getDuration(); }) >= 3, 30000);
        inSdk([&] { call->terminate(); });
        QTRY_COMPARE_WITH_TIMEOUT(state(), tavrel::Call::State::Released, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 10000);

        RecordingProxy proxy;
        QAbstractItemModelTester tester(&proxy);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.rowCount() > 0 && !proxy.getLoading(), 15000);
        // The row's handle belongs to its taker (QML, elsewhere).
        const std::unique_ptr<RecordingGui> first(proxy.data(proxy.index(0, 0), RecordingList::ModelDataRole).value<RecordingGui *>());
        QVERIFY(first);
        QCOMPARE(first->getCore()->getFileName(), QFileInfo(file).fileName());
        QCOMPARE(first->getCore()->getPartyName(), u"sipp"_s);
        QVERIFY2(first->getCore()->getDuration() >= 1000, qPrintable(QString::number(first->getCore()->getDuration())));

        const auto [headset, speakers] = playHeard(first->getCore()->getFilePath());
        const double heard = tonePower(headset);
        QVERIFY2(heard > 1e5, qPrintable(QString::number(heard)));
        QVERIFY2(tonePower(speakers) * 1000.0 < heard, "heard on the other sink");
    }

    // A voice message from the 1000 Hz source, closed while paused or while running: the file
    // plays for the length the recorder reported last (a running one a little more) and the
    // tone is heard in it.
    void recordedToneHeardBack_data() {
        QTest::addColumn<bool>("pauseFirst");
        QTest::newRow("stopped while paused") << true;
        QTest::newRow("stopped while running") << false;
    }
    void recordedToneHeardBack() {
        QFETCH(bool, pauseFirst);
        auto gui = std::make_unique<RecorderGui>();
        QSignalSpy ready(gui.get(), &RecorderGui::ready);
        QVERIFY(ready.wait(10000));
        RecorderCore *core = gui->getCore();
        QSignalSpy errors(gui.get(), &RecorderGui::errorChanged);
        const auto durationNow = [&] {
            emit core->lRefresh();
            waitSdkIdle();
            QCoreApplication::processEvents();
            return core->getDuration();
        };
        emit core->lStart();
        QTRY_COMPARE(core->getState(), RecorderState::Running);
        QTRY_VERIFY_WITH_TIMEOUT(durationNow() >= 1500, 20000);
        if (pauseFirst) {
            emit core->lPause();
            QTRY_COMPARE(core->getState(), RecorderState::Paused);
        }
        const int recorded = durationNow();
        emit core->lStop();
        QTRY_COMPARE(core->getState(), RecorderState::Closed);
        QCOMPARE(errors.count(), 0);
        const QString file = core->getFile();
        QVERIFY(file.endsWith(u".mka"_s));
        QVERIFY(readFileBytes(file).startsWith("\x1A\x45\xDF\xA3"));
        const int played = inSdk([&] {
            auto player = m_core->createLocalPlayer("", "", nullptr);
            return player && player->open(file.toStdString()) == 0 ? player->getDuration() : -1;
        });
        // Paused, nothing more was recorded; running, the last frames before the close join.
        QVERIFY2(pauseFirst ? qAbs(played - recorded) <= 60 : played >= recorded - 60 && played <= recorded + 2000,
                 qPrintable(u"%1 %2"_s.arg(played).arg(recorded)));

        const auto [headset, speakers] = playHeard(file);
        const double heard = tonePower(headset);
        QVERIFY2(heard > 1e5, qPrintable(QString::number(heard)));
        QVERIFY2(heard > 100.0 * (SignalAnalysis::tonePower(pcm(headset), 700, kRate) + 1.0), "not the tone");
        QVERIFY2(tonePower(speakers) * 1000.0 < heard, "heard on the other sink");
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestMediaOnSoundServer>(argc, argv);
}

#include "tst_MediaOnSoundServer.moc"
