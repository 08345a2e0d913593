// The settings model's audio devices and microphone test: device lists, levels and gains, the capture
// graph beside calls, device changes and hot plugging; test thread.
#include "tst_SettingsModel.h"

// Follows the lists from the simulated cards present at the start to one plugged later. The
// headset shows up in both directions because it records and plays.
void TestSettingsModel::deviceLists() {
    makeStartedModel();
    SettingsModel &model = *m_singleton;
    QCOMPARE(ids(model.getCaptureDevices()), QStringList({kMic, kHeadset}));
    QCOMPARE(ids(model.getPlaybackDevices()), QStringList({kSpeakers, kHeadset}));
    QCOMPARE(model.getRingerDevices(), model.getPlaybackDevices());
    QCOMPARE(model.getCaptureDevice().value(u"id"_qs).toString(), kMic);
    QCOMPARE(model.getCaptureDevice().value(u"display_name"_qs).toString(), u"Sim: Built-in Microphone"_qs);
    QCOMPARE(model.getPlaybackDevice().value(u"id"_qs).toString(), kSpeakers);
    // No device marked for ringing yet.
    QCOMPARE(model.getRingerDevice().value(u"id"_qs).toString(), QString());
    // With no ringer marked, the getter still answers with a map: the id is empty and the name is
    // a placeholder that can be shown.
    QCOMPARE(model.getRingerDevice().value(u"display_name"_qs).toString(), u"Unknown device name"_qs);
    model.setRingerDevice(device(kHeadset));
    QCOMPARE(model.getRingerDevice().value(u"id"_qs).toString(), kHeadset);
    // A plugged card shows only after the core reloads its devices.
    TestControl::plugSoundCard(m_core, "USB Mic", SoundCard::Record);
    // Still two, because plugging alone does not refresh what the core reports to the model.
    QCOMPARE(model.getCaptureDevices().size(), 2);
    m_core->reloadSoundDevices();
    QCOMPARE(ids(model.getCaptureDevices()), QStringList({kMic, kHeadset, u"Sim: USB Mic"_qs}));
    QCOMPARE(model.getPlaybackDevices().size(), 2);
}

// The rows fit a straight line from -20 dB to 0 dB, level = (db + 20) / 20, held between 0 and 1.
// So -10 gives 10 / 20 = 0.5, -30 would give -0.5 and becomes 0, and 3 would give 1.15 and becomes
// 1.
void TestSettingsModel::micLevelMapping_data() {
    QTest::addColumn<float>("db");
    QTest::addColumn<float>("level");
    QTest::newRow("quiet") << -30.0f << 0.0f;
    QTest::newRow("floor") << -20.0f << 0.0f;
    QTest::newRow("half") << -10.0f << 0.5f;
    QTest::newRow("full scale") << 0.0f << 1.0f;
    QTest::newRow("clipping") << 3.0f << 1.0f;
}

// The graph has to run before the level is read, as there is no call here and the model would
// otherwise report 0 for every row.
void TestSettingsModel::micLevelMapping() {
    QFETCH(float, db);
    QFETCH(float, level);
    makeStartedModel();
    m_singleton->accessCallSettings();
    QVERIFY(m_singleton->getCaptureGraphRunning());
    TestControl::setCaptureLevel(m_core, kMic.toStdString(), db);
    // Reading the volume is itself what emits the signal, so the spy must exist before
    // getMicVolume is called. One read gives one signal carrying the value returned.
    QSignalSpy spy(m_singleton.get(), &SettingsModel::micVolumeChanged);
    QCOMPARE(m_singleton->getMicVolume(), level);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toFloat(), level);
}

// A level of -5 dB would map to 0.75, so the 0 shows that the card is not consulted without a
// graph or a call. The signal is sent even then, which lets a meter fall back to zero.
void TestSettingsModel::micLevelWithoutGraphOrCall() {
    makeStartedModel();
    TestControl::setCaptureLevel(m_core, kMic.toStdString(), -5.0f);
    QSignalSpy spy(m_singleton.get(), &SettingsModel::micVolumeChanged);
    QCOMPARE(m_singleton->getMicVolume(), 0.0f);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toFloat(), 0.0f);
}

// No settings screen is opened, so the level can only come from the current call. It goes through
// the same mapping: -10 dB gives 0.5.
void TestSettingsModel::micLevelFromCall() {
    makeStartedModel();
    auto call = placeCall();
    QVERIFY(call);
    QCOMPARE(m_core->getCurrentCall(), call);
    TestControl::setCaptureLevel(m_core, kMic.toStdString(), -10.0f);
    QCOMPARE(m_singleton->getMicVolume(), 0.5f);
}

// Gains count as equal when they agree to the thousandth: 0.5004 and 0.5 both come to 500
// thousandths and emit nothing, while 0.6 comes to 600 and emits. The last row goes above 1 to
// show that there is no upper clamp there.
void TestSettingsModel::gainChangeSignal_data() {
    QTest::addColumn<float>("before");
    QTest::addColumn<float>("after");
    QTest::addColumn<bool>("emits");
    QTest::newRow("same thousandth") << 0.5004f << 0.5f << false;
    QTest::newRow("different") << 0.5004f << 0.6f << true;
    QTest::newRow("equal") << 1.0f << 1.0f << false;
    QTest::newRow("above one is kept") << 1.0f << 2.5f << true;
}

void TestSettingsModel::gainChangeSignal() {
    QFETCH(float, before);
    QFETCH(float, after);
    QFETCH(bool, emits);
    makeStartedModel();
    m_singleton->accessCallSettings();
    m_singleton->setCaptureGain(before);
    m_singleton->setPlaybackGain(before);
    // The spies are made after the starting gains are set, so that only the second pair of calls
    // is counted.
    QSignalSpy capture(m_singleton.get(), &SettingsModel::captureGainChanged);
    QSignalSpy playback(m_singleton.get(), &SettingsModel::playbackGainChanged);
    m_singleton->setCaptureGain(after);
    m_singleton->setPlaybackGain(after);
    QCOMPARE(capture.count(), emits ? 1 : 0);
    QCOMPARE(playback.count(), emits ? 1 : 0);
    // The running test's cards hold the gain, neither clamped nor scaled.
    QCOMPARE(m_singleton->getCaptureGain(), after);
    // This holds for the silent rows too: going from 0.5004 to 0.5 emits nothing, yet the getters
    // must return 0.5. The comparison decides about the signal, not about the write.
    QCOMPARE(m_singleton->getPlaybackGain(), after);
}

// Gains live in the running graph or in the call, not in the model. With neither of them a set is
// lost and the getter returns 0.
void TestSettingsModel::gainsFollowTheCallWithoutGraph() {
    makeStartedModel();
    QCOMPARE(m_singleton->getCaptureGain(), 0.0f);
    m_singleton->setCaptureGain(0.7f); // nothing to hold it
    QCOMPARE(m_singleton->getCaptureGain(), 0.0f);
    auto call = placeCall();
    // Different values for the two directions would reveal a mix-up of microphone and speaker
    // gain.
    m_singleton->setCaptureGain(0.7f);
    m_singleton->setPlaybackGain(0.3f);
    QCOMPARE(call->getMicrophoneVolumeGain(), 0.7f);
    QCOMPARE(call->getSpeakerVolumeGain(), 0.3f);
    QCOMPARE(m_singleton->getCaptureGain(), 0.7f);
}

// The graph is shared by counted references: going from 0 to 1 builds it and emits true, 1 to 2
// and back changes only the count, and 1 to 0 deletes it and emits false. Opening and closing the
// call settings move the same count as starting and stopping the graph directly.
void TestSettingsModel::captureGraphReferences() {
    makeStartedModel();
    QSignalSpy running(m_singleton.get(), &SettingsModel::captureGraphRunningChanged);
    m_singleton->accessCallSettings();
    QCOMPARE(running.count(), 1);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    m_singleton->accessCallSettings();
    QCOMPARE(running.count(), 1); // only a reference more
    QCOMPARE(m_singleton->captureGraphReferences(), 2);
    m_singleton->closeCallSettings();
    QVERIFY(m_singleton->getCaptureGraphRunning());
    m_singleton->closeCallSettings();
    QVERIFY(!m_singleton->getCaptureGraphRunning());
    QCOMPARE(running.last().at(0).toBool(), false);
    QCOMPARE(m_singleton->captureGraphReferences(), 0);
    // Stopping every reference at once.
    m_singleton->startCaptureGraph();
    m_singleton->startCaptureGraph();
    // One call takes the count from 2 to 0, where stopCaptureGraph would be needed twice.
    m_singleton->stopCaptureGraphs();
    QCOMPARE(m_singleton->captureGraphReferences(), 0);
    QVERIFY(!m_singleton->getCaptureGraphRunning());
}

// The count is not held at zero. A close without an open logs a critical message and leaves -1,
// and later starts count on from there.
void TestSettingsModel::tooManyCloses() {
    makeStartedModel();
    LogCapture logs;
    m_singleton->closeCallSettings();
    QCOMPARE(logs.count(QtCriticalMsg, u"Removing too much capture graph reference [-1]"_qs), 1);
    QCOMPARE(m_singleton->captureGraphReferences(), -1);
    // The count comes back up one by one; the first start still builds the graph.
    m_singleton->startCaptureGraph();
    QVERIFY(m_singleton->getCaptureGraphRunning());
    // The start moved the count from -1 to 0 and the graph runs all the same, so a count of 0 does
    // not by itself mean that no graph exists.
    QCOMPARE(m_singleton->captureGraphReferences(), 0);
    // One reference taken but the count says one: the next stop ends the test early.
    m_singleton->startCaptureGraph();
    QCOMPARE(m_singleton->captureGraphReferences(), 1);
    // The count goes from 1 to 0 here, which deletes the graph although two starts came before
    // this single stop.
    m_singleton->stopCaptureGraph();
    QVERIFY(!m_singleton->getCaptureGraphRunning());
}

void TestSettingsModel::captureGraphGivesWayToCalls() {
    makeStartedModel();
    m_singleton->accessCallSettings();
    QVERIFY(m_singleton->getCaptureGraphRunning());
    // Created once the graph is already running, so the start above is not counted.
    QSignalSpy running(m_singleton.get(), &SettingsModel::captureGraphRunningChanged);
    auto call = placeCall();
    QVERIFY(call);
    // The first call deleted the test graph; the reference stays.
    QVERIFY(!m_singleton->getCaptureGraphRunning());
    QCOMPARE(m_singleton->captureGraphReferences(), 1);
    // A screen opened during the call only counts.
    m_singleton->accessCallSettings();
    QCOMPARE(m_singleton->captureGraphReferences(), 2);
    QVERIFY(!m_singleton->getCaptureGraphRunning());
    TestControl::setCaptureLevel(m_core, kMic.toStdString(), 0.0f);
    // 0 dB maps to 1.0, and with the graph gone the call is the one source left.
    QCOMPARE(m_singleton->getMicVolume(), 1.0f); // from the call
    // Two references are held at this point, one from before the call and one taken during it.
    // Either would be enough to bring the graph back when the last call ends.
    endCall(call);
    QCOMPARE(m_core->getCallsNb(), 0);
    QVERIFY(m_singleton->getCaptureGraphRunning());
    // One signal for the whole sequence: the call's removal of the graph emits nothing, and only
    // the rebuild emits true. Code that needs the state during a call has to ask
    // getCaptureGraphRunning.
    QCOMPARE(running.count(), 1);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    // Without references the end of a call builds nothing.
    m_singleton->stopCaptureGraphs();
    call = placeCall();
    endCall(call);
    QVERIFY(!m_singleton->getCaptureGraphRunning());
}

// Separates two outcomes: choosing the device already in use only logs a warning, while an id that
// matches no capture device emits the failure signal. In both cases the device in use stays.
void TestSettingsModel::captureDeviceRefusals() {
    makeStartedModel();
    LogCapture logs;
    QSignalSpy failed(m_singleton.get(), &SettingsModel::setCaptureDeviceFailed);
    m_singleton->setCaptureDevice(device(kMic));
    QCOMPARE(logs.count(QtWarningMsg, u"Trying to set capture device that is the current one :"_qs), 1);
    QCOMPARE(failed.count(), 0);
    m_singleton->setCaptureDevice(device(u"Sim: Nowhere"_qs));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             u"Cannot set Capture device. The ID cannot be matched with an existant device : Sim: Nowhere"_qs);
    // A playback-only device is no capture device either.
    m_singleton->setCaptureDevice(device(kSpeakers));
    QCOMPARE(failed.count(), 2);
    QCOMPARE(m_singleton->getCaptureDevice().value(u"id"_qs).toString(), kMic);
    // Playback is refused the same way: the error is reported, the device in use stays.
    QSignalSpy playbackFailed(m_singleton.get(), &SettingsModel::setPlaybackDeviceFailed);
    // The microphone exists but cannot play, so it is reported with the same text as an id that is
    // not there at all.
    m_singleton->setPlaybackDevice(device(kMic));
    QCOMPARE(logs.count(QtWarningMsg, u"Cannot set Playback device."_qs), 1);
    QCOMPARE(playbackFailed.count(), 1);
    QCOMPARE(playbackFailed.at(0).at(0).toString(),
             u"Cannot set Playback device. The ID cannot be matched with an existant device : "_qs + kMic);
    QCOMPARE(m_singleton->getPlaybackDevice().value(u"id"_qs).toString(), kSpeakers);
}

void TestSettingsModel::captureDeviceChangeRestartsTest() {
    makeStartedModel();
    m_singleton->accessCallSettings();
    // The two cards get levels that map to different values, -30 dB to 0 and -10 dB to 0.5, so the
    // volume read tells which card the graph is listening to.
    TestControl::setCaptureLevel(m_core, kMic.toStdString(), -30.0f);
    TestControl::setCaptureLevel(m_core, kHeadset.toStdString(), -10.0f);
    QCOMPARE(m_singleton->getMicVolume(), 0.0f);
    QSignalSpy captureChanged(m_singleton.get(), &SettingsModel::captureDeviceChanged);
    m_singleton->setCaptureDevice(device(kHeadset));
    QCOMPARE(captureChanged.count(), 0); // the SDK's device event announces it
    // The core's default and the stored id have changed already, before the core is iterated; only
    // the announcement is still to come.
    QCOMPARE(m_core->getDefaultInputAudioDevice()->getId(), kHeadset.toStdString());
    QCOMPARE(m_config->getString("sound", "capture_dev_id", ""), kHeadset.toStdString());
    // The test now listens to the headset.
    QCOMPARE(m_singleton->getMicVolume(), 0.5f);
    // Iterating lets the core deliver its device event, which the relay passes to the model. The
    // check asks for at least one signal and looks at the last, so several events for one change
    // are accepted.
    m_core->iterate();
    QVERIFY(captureChanged.count() >= 1);
    QCOMPARE(captureChanged.last().at(0).toMap().value(u"id"_qs).toString(), kHeadset);
    m_singleton->setPlaybackDevice(device(kHeadset));
    QCOMPARE(m_core->getDefaultOutputAudioDevice()->getId(), kHeadset.toStdString());
}

// An unknown ringer is not refused as an unknown capture or playback device is. The speakers are
// marked first so that there is a mark to lose.
void TestSettingsModel::unknownRingerDeviceClearsMark() {
    makeStartedModel();
    m_singleton->setRingerDevice(device(kSpeakers));
    QSignalSpy spy(m_singleton.get(), &SettingsModel::ringerDeviceChanged);
    m_singleton->setRingerDevice(device(u"Sim: Nowhere"_qs));
    QCOMPARE(spy.count(), 1);
    // The signal carries the map that was passed in, while the getter afterwards finds no marked
    // device and gives the placeholder name.
    QCOMPARE(spy.at(0).at(0).toMap().value(u"id"_qs).toString(), u"Sim: Nowhere"_qs);
    QCOMPARE(m_singleton->getRingerDevice().value(u"display_name"_qs).toString(), u"Unknown device name"_qs);
}

// An empty path and a path without a file are both ignored: no signal, and the stored ringtone
// stays empty.
void TestSettingsModel::ringtoneNeedsExistingFile() {
    makeStartedModel();
    QSignalSpy spy(m_singleton.get(), &SettingsModel::ringtoneChanged);
    m_singleton->setRingtone(QString());
    m_singleton->setRingtone(m_dir->filePath(u"missing.wav"_qs));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_singleton->getRingtone(), QString());
    const QString ring = m_dir->filePath(u"ring.wav"_qs);
    // Four bytes are enough, since the setter asks for an existing file and not for playable
    // sound.
    writeFile(ring, "RIFF");
    m_singleton->setRingtone(ring);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_singleton->getRingtone(), ring);
}

// With no core the port's queries give empty results or false, so following devices needs no null
// checks of its own.
void TestSettingsModel::followPortWithoutCore() {
    SettingsModel model(nullptr);
    SettingsModel::FollowPort port;
    QVERIFY(port.outputDeviceIds().isEmpty());
    QVERIFY(port.inputDeviceIds().isEmpty());
    QVERIFY(port.defaultOutputDeviceId().isEmpty());
    QVERIFY(port.defaultInputDeviceId().isEmpty());
    QVERIFY(port.activeCalls().isEmpty());
    QVERIFY(!port.osDevicesChanged());
    // Nothing is compared after these two calls; the test shows that they return normally with no
    // core and an unknown call id.
    port.reloadSoundDevices();
    port.setCallOutputDevice(u"x"_qs, kSpeakers);
    // No singleton: publishing emits nothing.
    QSignalSpy spy(&model, &SettingsModel::captureDevicesChanged);
    port.publishDevices();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(model.getCaptureDevices(), QVariantList());
    QCOMPARE(model.getCaptureDevice().value(u"id"_qs).toString(), QString());
}

void TestSettingsModel::followPortFindsCallsAndChecksCapabilities() {
    makeStartedModel();
    SettingsModel::FollowPort port;
    auto call = placeCall();
    const QList<AudioCallRoute> calls = port.activeCalls();
    QCOMPARE(calls.size(), 1);
    const QString callId = calls.first().callId;
    QVERIFY(!callId.isEmpty());
    // The call id of the call log is the key that ties a route to its call, and findCall uses it
    // to get back to the same call object.
    QCOMPARE(callId, QString::fromStdString(call->getCallLog()->getCallId()));
    QCOMPARE(calls.first().outputDeviceId, kSpeakers);
    QCOMPARE(calls.first().inputDeviceId, kMic);
    QCOMPARE(SettingsModel::FollowPort::findCall(callId), call);
    // An empty id has to find nothing, or a route without an id could move some other call.
    QVERIFY(!SettingsModel::FollowPort::findCall(QString()));
    // Capability mismatches and empty ids move nothing.
    port.setCallOutputDevice(callId, kMic);
    port.setCallInputDevice(callId, kSpeakers);
    port.setCallOutputDevice(QString(), kHeadset);
    QCOMPARE(call->getOutputAudioDevice()->getId(), kSpeakers.toStdString());
    QCOMPARE(call->getInputAudioDevice()->getId(), kMic.toStdString());
    port.setCallOutputDevice(callId, kHeadset);
    port.setCallInputDevice(callId, kHeadset);
    QCOMPARE(call->getOutputAudioDevice()->getId(), kHeadset.toStdString());
    QCOMPARE(call->getInputAudioDevice()->getId(), kHeadset.toStdString());
    // Moving the call's devices leaves the core's defaults alone. They remain the place to return
    // to when a followed device is unplugged, as hotPlugFollowing checks.
    QCOMPARE(port.defaultOutputDeviceId(), kSpeakers);
    QCOMPARE(port.defaultInputDeviceId(), kMic);
}

void TestSettingsModel::hotPlugFollowing() {
    makeStartedModel();
    auto call = placeCall();
    QCOMPARE(call->getOutputAudioDevice()->getId(), kSpeakers.toStdString());
    // Both spies are set before the card is plugged, so the lists published on the reload are
    // recorded.
    QSignalSpy outputs(m_singleton.get(), &SettingsModel::playbackDevicesChanged);
    QSignalSpy inputs(m_singleton.get(), &SettingsModel::captureDevicesChanged);

    // A USB headset appears: the once-a-second poll of a core without an owner sees the reload
    // request, the core reloads, and the call on the default devices follows the new headset
    // both ways.
    TestControl::plugSoundCard(m_core, "USB Headset", SoundCard::Record | SoundCard::Play);
    // A card is plugged by its bare name but looked up and unplugged by its full id, prefix
    // included.
    const std::string usb = "Sim: USB Headset";
    // The comma expression iterates the core before each check, and QTRY_VERIFY repeats it until
    // the check holds or its time runs out. Without iterating, the poll would not advance. The
    // inner parentheses keep the comma from splitting the macro's argument.
    QTRY_VERIFY((m_core->iterate(), call->getOutputAudioDevice()->getId() == usb));
    QCOMPARE(call->getInputAudioDevice()->getId(), usb);
    QVERIFY(outputs.count() >= 1);
    QVERIFY(ids(outputs.last().at(0).toList()).contains(QString::fromStdString(usb)));
    QVERIFY(ids(inputs.last().at(0).toList()).contains(QString::fromStdString(usb)));

    // A microphone alone does not take the call's input.
    TestControl::plugSoundCard(m_core, "Desk Mic", SoundCard::Record);
    // Waiting until the new microphone is in the published list proves that the reload has
    // happened. Otherwise the next check could pass simply because nothing had been processed yet.
    QTRY_VERIFY((m_core->iterate(), ids(inputs.last().at(0).toList()).contains(u"Sim: Desk Mic"_qs)));
    QCOMPARE(call->getInputAudioDevice()->getId(), usb);

    // Unplugged: the call goes back to the defaults.
    TestControl::unplugSoundCard(m_core, usb);
    // Speakers are again the expected output because they are still the core's default; following
    // the headset changed the call only.
    QTRY_VERIFY((m_core->iterate(), call->getOutputAudioDevice()->getId() == kSpeakers.toStdString()));
    QVERIFY(!ids(outputs.last().at(0).toList()).contains(QString::fromStdString(usb)));
}
