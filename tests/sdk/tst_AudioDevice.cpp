/*
 * Runs the core's sound device handling against simulated cards: the device list and defaults,
 * plugging and unplugging, the devices of a running call, and the filters, recorder and player
 * reached through the C interface. A test case starts its own core with one account, drives the
 * simulation through TestControl and reads the outcome from the core, the call or the C handles.
 * Plugging or unplugging a card shows in the device list only after reloadSoundDevices(), and
 * listener reports are read after iterate(). The C handles come from the core's factory, so each
 * case keeps its core in a local until it has released what it built on them.
 */
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/c/kvd_c.h"
#include "sdk/c/tavrel_call_c.h"

#include <QTest>

using namespace tavrel;

namespace {
// Plugging and unplugging show up in lists, a new default device in changed. Keeping the ids in
// order lets a test check both how many reports came and which device each one named.
class DeviceEvents : public CoreListener {
public:
    void onAudioDevicesListUpdated(const std::shared_ptr<Core> &) override { ++lists; }
    void onAudioDeviceChanged(const std::shared_ptr<Core> &, const std::shared_ptr<AudioDevice> &d) override {
        // A null device is kept as an empty id, so the report still counts and nothing is
        // dereferenced.
        changed.push_back(d ? d->getId() : std::string());
    }
    int lists = 0;
    std::vector<std::string> changed;
};

// The clock is made manual before start(), so the core runs on test time from its first moment.
// The closing iterate() works off what starting and adding the account left pending, before a test
// attaches its listener.
std::shared_ptr<Core> startedCore() {
    auto core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    TestControl::useManualClock(core);
    core->start();
    auto params = core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@example.org"));
    core->addAccount(core->createAccount(params));
    core->iterate();
    return core;
}

// Keeps the order of the device list. A device with both capabilities, such as the headset,
// appears in the result for either one.
QStringList ids(const std::list<std::shared_ptr<AudioDevice>> &devices, AudioDevice::Capabilities capability) {
    QStringList out;
    for (const auto &d : devices)
        if (d->hasCapability(capability))
            out << QString::fromStdString(d->getId());
    return out;
}

// Holds plain pointers and has no destructor, so the test must destroy the filters itself. Its
// address is handed to onNotify, so it has to stay in place as long as the reader can notify.
struct Graph {
    KvdFilter *reader = nullptr, *writer = nullptr, *captureVolume = nullptr, *playbackVolume = nullptr,
              *resampler = nullptr;
    int formatEvents = 0;
};

// The userData pointer must be the Graph given at registration, since it is cast without a check.
// Other event ids are passed over, which keeps formatEvents an exact count.
void onNotify(void *userData, KvdFilter *, unsigned int id, void *) {
    if (id == KVD_FILTER_OUTPUT_FMT_CHANGED)
        ++static_cast<Graph *>(userData)->formatEvents;
}
} // namespace

class TestAudioDevice : public QObject {
    Q_OBJECT

private slots:
    void listsAndDefaults();
    void hotPlug();
    void unplugMovesCallToDefault();
    void callDevicesAndGains();
    void captureGraphOverFakeCards();
    void mediaRecorderOfCard();
};

// Three cards give two entries in each list, because the headset both records and plays.
void TestAudioDevice::listsAndDefaults() {
    auto core = startedCore();
    const auto devices = core->getExtendedAudioDevices();
    QCOMPARE(ids(devices, AudioDevice::Capabilities::CapabilityRecord),
             (QStringList{"Sim: Built-in Microphone", "Sim: Headset"}));
    QCOMPARE(ids(devices, AudioDevice::Capabilities::CapabilityPlay), (QStringList{"Sim: Built-in Speakers", "Sim: Headset"}));
    QCOMPARE(core->getDefaultInputAudioDevice()->getId(), std::string("Sim: Built-in Microphone"));
    QCOMPARE(core->getDefaultOutputAudioDevice()->getId(), std::string("Sim: Built-in Speakers"));
    // The id is the driver name, a colon with a space, and the device name: "Sim" and "Built-in
    // Microphone" make "Sim: Built-in Microphone".
    QCOMPARE(core->getDefaultInputAudioDevice()->getDeviceName(), std::string("Built-in Microphone"));
    QCOMPARE(core->getDefaultInputAudioDevice()->getDriverName(), std::string("Sim"));
    // The same object on every read, so marks survive.
    devices.back()->setUseForRinging(true);
    // Asks the core for a new list instead of reading devices again, which would only show the
    // object just marked.
    QVERIFY(core->getExtendedAudioDevices().back()->getUseForRinging());

    auto events = std::make_shared<DeviceEvents>();
    core->addListener(events);
    auto headset = core->getExtendedAudioDevices().back();
    core->setDefaultInputAudioDevice(headset);
    core->setDefaultOutputAudioDevice(core->getExtendedAudioDevices().front()); // capture only: refused
    // Two setters ran but one was refused, so exactly one change is reported below.
    core->iterate();
    QCOMPARE(core->getDefaultInputAudioDevice(), headset);
    QCOMPARE(core->getDefaultOutputAudioDevice()->getId(), std::string("Sim: Built-in Speakers"));
    QCOMPARE(events->changed, std::vector<std::string>{"Sim: Headset"});
    // The accepted choice is also written to the configuration, and the C getter returns the same
    // id.
    QCOMPARE(core->getConfig()->getString("sound", "capture_dev_id", ""), std::string("Sim: Headset"));
    QCOMPARE(QString::fromUtf8(tavrel_core_get_capture_device(toC(core.get()))), QString("Sim: Headset"));
}

void TestAudioDevice::hotPlug() {
    auto core = startedCore();
    auto events = std::make_shared<DeviceEvents>();
    core->addListener(events);
    KvdSndCardManager *manager = kvd_factory_get_snd_card_manager(tavrel_core_get_kvd_factory(toC(core.get())));
    // The flag runs false, true on plugging, false after the reload, then true on unplugging. The
    // manager only notes that the cards changed; the reload applies it.
    QVERIFY(!kvd_snd_card_manager_reload_requested(manager));
    TestControl::plugSoundCard(core, "USB Headset", SoundCard::Record | SoundCard::Play);
    QVERIFY(kvd_snd_card_manager_reload_requested(manager));
    // Not seen before the reload.
    QCOMPARE(core->getExtendedAudioDevices().size(), size_t(3));
    QVERIFY(!kvd_snd_card_manager_get_card(manager, "Sim: USB Headset"));
    core->reloadSoundDevices();
    QVERIFY(!kvd_snd_card_manager_reload_requested(manager));
    core->iterate();
    QCOMPARE(events->lists, 1);
    QCOMPARE(core->getExtendedAudioDevices().size(), size_t(4));
    QVERIFY(kvd_snd_card_manager_get_card(manager, "Sim: USB Headset"));
    // Unplugging takes the full id with the driver prefix, while plugging took the bare device
    // name.
    TestControl::unplugSoundCard(core, "Sim: USB Headset");
    QVERIFY(kvd_snd_card_manager_reload_requested(manager));
    core->reloadSoundDevices();
    core->iterate();
    QCOMPARE(events->lists, 2);
    QCOMPARE(core->getExtendedAudioDevices().size(), size_t(3));
}

// A call using a card that disappears must fall back to the default device in both directions, and
// stay usable without the caller choosing again.
void TestAudioDevice::unplugMovesCallToDefault() {
    auto core = startedCore();
    SimulatedCallParty::Script answer;
    answer.onInvite = SimulatedCallParty::OnInvite::Answer;
    // The script has to be set before the invitation, so that bob answers as soon as the call
    // reaches him.
    TestControl::party(core, "bob")->setScript(answer);
    auto usb = TestControl::plugSoundCard(core, "USB Headset", SoundCard::Record | SoundCard::Play);
    core->reloadSoundDevices();
    auto call = core->inviteAddress(Address::parse("sip:bob@sip.example.org"));
    core->iterate();
    std::shared_ptr<AudioDevice> usbDevice;
    // The plugged object is a card of the simulation, while the call's setters take an
    // AudioDevice, so the two are matched by id.
    for (const auto &d : core->getExtendedAudioDevices())
        if (d->getId() == usb->id())
            usbDevice = d;
    call->setOutputAudioDevice(usbDevice);
    call->setInputAudioDevice(usbDevice);
    QCOMPARE(call->getOutputAudioDevice(), usbDevice);
    // The choice was made on the call, yet the core's own getter reports it too.
    QCOMPARE(core->getOutputAudioDevice(), usbDevice);
    TestControl::unplugSoundCard(core, usb->id());
    core->reloadSoundDevices();
    core->iterate();
    QCOMPARE(call->getOutputAudioDevice()->getId(), std::string("Sim: Built-in Speakers"));
    QCOMPARE(call->getInputAudioDevice()->getId(), std::string("Sim: Built-in Microphone"));
}

void TestAudioDevice::callDevicesAndGains() {
    auto core = startedCore();
    SimulatedCallParty::Script answer;
    answer.onInvite = SimulatedCallParty::OnInvite::Answer;
    TestControl::party(core, "bob")->setScript(answer);
    auto call = core->inviteAddress(Address::parse("sip:bob@sip.example.org"));
    core->iterate();
    QCOMPARE(call->getInputAudioDevice(), core->getDefaultInputAudioDevice());
    // The card's level comes back unchanged at first. Once muted, the call reports -120 although
    // the card still delivers -12.
    TestControl::setCaptureLevel(core, "Sim: Built-in Microphone", -12.0f);
    QCOMPARE(call->getRecordVolume(), -12.0f);
    call->setMicrophoneMuted(true);
    QCOMPARE(call->getRecordVolume(), -120.0f);
    call->setMicrophoneVolumeGain(0.5f);
    QCOMPARE(call->getMicrophoneVolumeGain(), 0.5f);
    // A playback-only device is no input.
    auto speakers = core->getDefaultOutputAudioDevice();
    // The setter is refused without an error value, so the test reads the device back and finds
    // the earlier one.
    call->setInputAudioDevice(speakers);
    QCOMPARE(call->getInputAudioDevice(), core->getDefaultInputAudioDevice());
}

// Builds the chain reader, capture volume, resampler, playback volume, writer by hand, then checks
// methods, links, level, format events and teardown.
void TestAudioDevice::captureGraphOverFakeCards() {
    auto core = startedCore();
    KvdFactory *factory = tavrel_core_get_kvd_factory(toC(core.get()));
    KvdSndCardManager *manager = kvd_factory_get_snd_card_manager(factory);
    KvdSndCard *mic = kvd_snd_card_manager_get_card(manager, "Sim: Built-in Microphone");
    KvdSndCard *speakers = kvd_snd_card_manager_get_card(manager, "Sim: Built-in Speakers");
    QVERIFY(mic && speakers);
    QVERIFY(!kvd_snd_card_create_reader(speakers));
    Graph g;
    g.reader = kvd_snd_card_create_reader(mic);
    // Registered before any format change, with the address of g as the user data that onNotify
    // casts back.
    kvd_filter_add_notify_callback(g.reader, onNotify, &g, false);
    g.writer = kvd_snd_card_create_writer(speakers);
    g.captureVolume = kvd_factory_create_filter(factory, KVD_VOLUME_ID);
    g.playbackVolume = kvd_factory_create_filter(factory, KVD_VOLUME_ID);
    g.resampler = kvd_factory_create_filter(factory, KVD_RESAMPLE_ID);
    QVERIFY(g.reader && g.writer && g.captureVolume && g.playbackVolume && g.resampler);

    int rate = 0, channels = 0;
    // The return value tells success and the result comes through the pointer, so both are
    // checked. Starting rate at 0 shows that 48000 was really written.
    QCOMPARE(kvd_filter_call_method(g.reader, 0x20104, &rate), 0);
    QCOMPARE(rate, 48000);
    QCOMPARE(kvd_filter_call_method(g.writer, 0x20504, &channels), 0);
    QCOMPARE(channels, 1);
    // Here rate is an input: it still holds the 48000 just read from the reader.
    QCOMPARE(kvd_filter_call_method(g.resampler, 0x20004, &rate), 0);
    QCOMPARE(kvd_filter_link(g.reader, 0, g.captureVolume, 0), 0);
    QCOMPARE(kvd_filter_link(g.captureVolume, 0, g.resampler, 0), 0);
    QCOMPARE(kvd_filter_link(g.resampler, 0, g.playbackVolume, 0), 0);
    QCOMPARE(kvd_filter_link(g.playbackVolume, 0, g.writer, 0), 0);
    QVERIFY(kvd_filter_link(g.reader, 0, g.writer, 0) != 0); // input already linked
    int agc = 0;
    QCOMPARE(kvd_filter_call_method(g.playbackVolume, 0x2B0204, &agc), 0);

    // Level and gain: the meter hears the card through the reader's gain.
    TestControl::setCaptureLevel(core, "Sim: Built-in Microphone", -20.0f);
    float level = 0;
    QCOMPARE(kvd_filter_call_method(g.captureVolume, 0x2B0004, &level), 0);
    QCOMPARE(level, -20.0f);
    // A linear factor of 0.1 is 20 * log10(0.1) = -20 dB, so the meter falls from -20 to -40 once
    // the reader applies it.
    float gain = 0.1f;
    QCOMPARE(kvd_filter_call_method(g.reader, 0x40090004, &gain), 0);
    // Cleared first, so the 0.1 compared below can only come from the reader.
    gain = 0;
    QCOMPARE(kvd_filter_call_method(g.reader, 0x40090104, &gain), 0);
    QCOMPARE(gain, 0.1f);
    QCOMPARE(kvd_filter_call_method(g.captureVolume, 0x2B0004, &level), 0);
    QVERIFY(qAbs(level - -40.0f) < 0.01f);
    QVERIFY(kvd_filter_call_method(g.writer, 0x40090004, &gain) != 0); // the reader's method
    float playbackGain = 0.7f;
    QCOMPARE(kvd_filter_call_method(g.writer, 0x400A0004, &playbackGain), 0);

    // A format change of the card reaches the reader's callback.
    TestControl::setCardFormat(core, "Sim: Built-in Microphone", 16000, 2);
    QCOMPARE(g.formatEvents, 1);
    QCOMPARE(kvd_filter_call_method(g.reader, 0x20104, &rate), 0);
    QCOMPARE(rate, 16000);

    KvdTicker *ticker = kvd_ticker_new();
    QCOMPARE(kvd_ticker_attach(ticker, g.reader), 0);
    QVERIFY(kvd_ticker_attach(ticker, g.reader) != 0);
    // Detached before the links are undone, so the ticker no longer drives a graph that is being
    // taken apart.
    QCOMPARE(kvd_ticker_detach(ticker, g.reader), 0);
    QCOMPARE(kvd_filter_unlink(g.playbackVolume, 0, g.writer, 0), 0);
    QCOMPARE(kvd_filter_unlink(g.captureVolume, 0, g.resampler, 0), 0);
    QCOMPARE(kvd_filter_unlink(g.resampler, 0, g.playbackVolume, 0), 0);
    QCOMPARE(kvd_filter_unlink(g.reader, 0, g.captureVolume, 0), 0);
    // By now the four links are gone. The filters are destroyed ahead of the ticker, and this loop
    // is their only release.
    for (KvdFilter *f : {g.playbackVolume, g.captureVolume, g.resampler, g.writer, g.reader})
        kvd_filter_destroy(f);
    kvd_ticker_destroy(ticker);
    // Destroyed filters no longer hear the card.
    TestControl::setCardFormat(core, "Sim: Built-in Microphone", 8000, 1);
    QCOMPARE(g.formatEvents, 1);
}

void TestAudioDevice::mediaRecorderOfCard() {
    auto core = startedCore();
    QTemporaryDir dir;
    KvdFactory *factory = tavrel_core_get_kvd_factory(toC(core.get()));
    KvdSndCard *card = kvd_snd_card_manager_get_card(kvd_factory_get_snd_card_manager(factory),
                                                     tavrel_core_get_capture_device(toC(core.get())));
    QVERIFY(card);
    // Audio only: a video codec or an unknown format gives no recorder.
    QVERIFY(!kvd_media_recorder_new(factory, card, nullptr, nullptr, 0, KVD_FILE_FORMAT_MATROSKA, "vp8"));
    QVERIFY(!kvd_media_recorder_new(factory, card, nullptr, nullptr, 0, KVD_FILE_FORMAT_UNKNOWN, nullptr));
    KvdMediaRecorder *recorder = kvd_media_recorder_new(factory, card, nullptr, nullptr, 0, KVD_FILE_FORMAT_WAVE, nullptr);
    QVERIFY(recorder);
    const QString file = dir.path() + "/message.wav";
    QCOMPARE(kvd_media_recorder_open_2(recorder, file.toUtf8().constData(), 1), 0);
    QCOMPARE(kvd_media_recorder_start(recorder), 0);
    // The clock is manual, so this yields exactly three seconds of sound without waiting for them.
    TestControl::advanceClock(core, 3000);
    kvd_media_recorder_close(recorder);
    kvd_media_recorder_free(recorder);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // 3 s of 48 kHz mono 16-bit PCM after the 44-byte header.
    QCOMPARE(f.size(), qint64(44 + 3 * 48000 * 2));
    f.close();

    // The prober reads the finished file and refuses one whose header promises more than it holds
    // (still being written).
    KvdMediaPlayer *prober = kvd_media_player_new(factory, nullptr, nullptr, nullptr);
    QVERIFY(prober);
    QVERIFY(kvd_media_player_open(prober, file.toUtf8().constData()));
    // The file holds 288000 bytes of sound at 48000 * 2 bytes a second, which makes 3000 ms.
    QCOMPARE(kvd_media_player_get_duration(prober), 3000);
    QVERIFY(!kvd_media_player_has_video_track(prober));
    kvd_media_player_close(prober);
    // With no file open the duration is -1, which tells it apart from an empty recording.
    QCOMPARE(kvd_media_player_get_duration(prober), -1);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Leaves 48000 bytes of sound, half a second, under a header written for 288000.
    QVERIFY(f.resize(44 + 48000));
    f.close();
    QVERIFY(!kvd_media_player_open(prober, file.toUtf8().constData()));
    QVERIFY(!kvd_media_player_open(prober, (dir.path() + "/none.mka").toUtf8().constData()));
    kvd_media_player_free(prober);
}

QTEST_GUILESS_MAIN(TestAudioDevice)
#include "tst_AudioDevice.moc"
