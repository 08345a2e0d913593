/*
 * Drives AudioDeviceFollow against an in-memory port and checks which devices it moves running
 * calls to. A test builds the port and then the follower, edits the port's lists and calls in
 * place, and reports a change; the follower reads the port back and answers through its setters,
 * which log text such as "out c1 usb". Building the follower comes first because the lists it
 * finds then are the baseline that later changes are measured against. The other tests count
 * publishes and reloads to pin down re-entry, polling and changes of the default device.
 */
#include "model/media/AudioDeviceFollow.h"

#include <QTest>

namespace {

// A port of our own: lists and calls the test sets, and a record of what the follower did.
class FakePort : public IAudioFollowPort {
public:
    // With the flag set, the change is reported from inside the reload, so the follower is entered
    // again before its own call to this method has returned.
    void reloadSoundDevices() override {
        ++reloads;
        if (follower && changeDuringReload)
            follower->onAudioDevicesChanged();
    }
    bool osDevicesChanged() const override { return changed; }
    void publishDevices() override {
        ++publishes;
        if (follower && reenter) {
            follower->onAudioDevicesChanged(); // must be ignored while handling
            follower->rescan();                // likewise
        }
    }
    // Only this getter counts, which is enough to tell whether the follower looked at the device
    // lists at all.
    QStringList outputDeviceIds() const override {
        ++reads;
        return outputs;
    }
    QStringList inputDeviceIds() const override { return inputs; }
    QString defaultOutputDeviceId() const override { return defaultOutput; }
    QString defaultInputDeviceId() const override { return defaultInput; }
    QList<AudioCallRoute> activeCalls() const override { return calls; }
    // Besides logging the move, this writes the device into the stored route, so the next
    // activeCalls() shows the call where the follower put it. Tests with several changes in a row
    // depend on that.
    void setCallOutputDevice(const QString &callId, const QString &deviceId) override {
        moves << u"out %1 %2"_qs.arg(callId, deviceId);
        for (auto &call : calls)
            if (call.callId == callId)
                call.outputDeviceId = deviceId;
    }
    void setCallInputDevice(const QString &callId, const QString &deviceId) override {
        moves << u"in %1 %2"_qs.arg(callId, deviceId);
        for (auto &call : calls)
            if (call.callId == callId)
                call.inputDeviceId = deviceId;
    }

    // The rows in decisions_data() are differences from these lists: "hs" is in both directions,
    // and the defaults are "spk" and "mic".
    QStringList outputs{u"spk"_qs, u"hs"_qs};
    QStringList inputs{u"mic"_qs, u"hs"_qs};
    QString defaultOutput = u"spk"_qs;
    QString defaultInput = u"mic"_qs;
    QList<AudioCallRoute> calls;
    QStringList moves;
    bool changed = false;
    bool reenter = false;
    bool changeDuringReload = false;
    int reloads = 0;
    int publishes = 0;
    mutable int reads = 0;
    // Not owned. While it is null, the callbacks above only count.
    AudioDeviceFollow *follower = nullptr;
};

} // namespace

class TestAudioDeviceFollow : public QObject {
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void twoAppearedGoToFirst();
    void rememberedDeviceFollowsAgain();
    void endedCallForgotten();
    void reentryGuards();
    void pollRescansOnlyOnChange();
    void defaultChangePublishesOnly();
};

// One change from the fake port's initial lists to the given ones, with one call.
void TestAudioDeviceFollow::decisions_data() {
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("callOut");
    QTest::addColumn<QString>("callIn");
    QTest::addColumn<QStringList>("moves");

    // Must match the fake port's initial lists, otherwise a row would hold more appeared or
    // vanished devices than its name says.
    const QStringList baseOut{u"spk"_qs, u"hs"_qs}, baseIn{u"mic"_qs, u"hs"_qs};
    QTest::newRow("default follows a new headset both ways")
        << (baseOut + QStringList{u"usb"_qs}) << (baseIn + QStringList{u"usb"_qs}) << u"spk"_qs << u"mic"_qs
        << QStringList{u"out c1 usb"_qs, u"in c1 usb"_qs};
    QTest::newRow("input alone does not move input")
        << baseOut << (baseIn + QStringList{u"usb"_qs}) << u"spk"_qs << u"mic"_qs << QStringList();
    QTest::newRow("device chosen by the user stays") << (baseOut + QStringList{u"usb"_qs}) << baseIn << u"hs"_qs
                                                     << u"hs"_qs << QStringList();
    QTest::newRow("vanished goes to default") << QStringList{u"spk"_qs} << QStringList{u"mic"_qs} << u"hs"_qs
                                              << u"hs"_qs << QStringList{u"out c1 spk"_qs, u"in c1 mic"_qs};
    // "spk" leaves the list, but defaultOutput still names it, so there is no present default to
    // move to and nothing new to take instead.
    QTest::newRow("vanished default leaves call")
        << QStringList{u"hs"_qs} << baseIn << u"spk"_qs << u"mic"_qs << QStringList();
    // Each direction is decided by itself: "usb" appeared among the outputs and wins over the
    // default "spk", while no input appeared, so the input falls back to "mic".
    QTest::newRow("vanished goes to appeared first")
        << QStringList{u"spk"_qs, u"usb"_qs} << QStringList{u"mic"_qs} << u"hs"_qs << u"hs"_qs
        << QStringList{u"out c1 usb"_qs, u"in c1 mic"_qs};
    QTest::newRow("no device takes appeared") << (baseOut + QStringList{u"usb"_qs}) << baseIn << QString() << QString()
                                              << QStringList{u"out c1 usb"_qs};
    QTest::newRow("no device and nothing new") << baseOut << baseIn << QString() << QString() << QStringList();
}

void TestAudioDeviceFollow::decisions() {
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, inputs);
    QFETCH(QString, callOut);
    QFETCH(QString, callIn);
    QFETCH(QStringList, moves);
    FakePort port;
    AudioDeviceFollow follow(port);
    port.outputs = outputs;
    port.inputs = inputs;
    // The second route has no call id. It sits on the defaults, so in the first row it would
    // follow "usb" as c1 does; the expected moves name only c1, so such a route must be passed
    // over.
    port.calls = {{u"c1"_qs, callOut, callIn}, {QString(), u"spk"_qs, u"mic"_qs}};
    follow.onAudioDevicesChanged();
    QCOMPARE(port.moves, moves);
    // Holds for the rows without moves too: the lists are published once per change, whether or
    // not a call is moved.
    QCOMPARE(port.publishes, 1);
}

void TestAudioDeviceFollow::twoAppearedGoToFirst() {
    FakePort port;
    AudioDeviceFollow follow(port);
    // "b" and "a" are both new. The list order decides, not the alphabet, so both calls go to "b".
    port.outputs = {u"b"_qs, u"spk"_qs, u"a"_qs, u"hs"_qs};
    port.calls = {{u"c1"_qs, u"spk"_qs, u"mic"_qs}, {u"c2"_qs, u"spk"_qs, u"hs"_qs}};
    follow.onAudioDevicesChanged();
    QCOMPARE(port.moves, QStringList({u"out c1 b"_qs, u"out c2 b"_qs}));
}

void TestAudioDeviceFollow::rememberedDeviceFollowsAgain() {
    FakePort port;
    AudioDeviceFollow follow(port);
    port.calls = {{u"c1"_qs, u"spk"_qs, u"mic"_qs}};
    port.outputs << u"usb"_qs;
    follow.onAudioDevicesChanged();
    // On the device the follower set, which is not the default: a newer one takes over.
    port.outputs << u"dock"_qs;
    follow.onAudioDevicesChanged();
    QCOMPARE(port.moves, QStringList({u"out c1 usb"_qs, u"out c1 dock"_qs}));
    // A device that went and came back counts as new again.
    port.outputs.removeAll(u"usb"_qs);
    follow.onAudioDevicesChanged();
    port.outputs << u"usb"_qs;
    follow.onAudioDevicesChanged();
    QCOMPARE(port.moves.last(), u"out c1 usb"_qs);
}

void TestAudioDeviceFollow::endedCallForgotten() {
    FakePort port;
    AudioDeviceFollow follow(port);
    port.calls = {{u"c1"_qs, u"spk"_qs, u"mic"_qs}};
    port.outputs << u"usb"_qs;
    follow.onAudioDevicesChanged();
    port.calls.clear();
    // This pass without calls is what makes the follower drop its memory of c1. Skipping it would
    // leave c1 remembered on "usb", and "dock" would then take it over as in the test before.
    follow.onAudioDevicesChanged();
    // Same call id again, now on a device the user chose: without memory it is "outside".
    port.calls = {{u"c1"_qs, u"usb"_qs, u"mic"_qs}};
    port.outputs << u"dock"_qs;
    follow.onAudioDevicesChanged();
    QCOMPARE(port.moves, QStringList({u"out c1 usb"_qs}));
}

void TestAudioDeviceFollow::reentryGuards() {
    FakePort port;
    AudioDeviceFollow follow(port);
    port.follower = &follow;
    port.reenter = true;
    follow.onAudioDevicesChanged();
    // One publish shows that the nested change was dropped, and zero reloads that the nested
    // rescan was. Without the guard, publishing would call itself without end.
    QCOMPARE(port.publishes, 1);
    QCOMPARE(port.reloads, 0);
    // A change reported while the reload still runs is handled.
    port.reenter = false;
    port.changeDuringReload = true;
    follow.rescan();
    QCOMPARE(port.reloads, 1);
    // The count runs on from the first half: one publish from there and one for the change
    // reported during the reload.
    QCOMPARE(port.publishes, 2);
}

void TestAudioDeviceFollow::pollRescansOnlyOnChange() {
    FakePort port;
    AudioDeviceFollow follow(port);
    follow.pollOsDevices();
    QCOMPARE(port.reloads, 0);
    port.changed = true;
    follow.pollOsDevices();
    QCOMPARE(port.reloads, 1);
}

void TestAudioDeviceFollow::defaultChangePublishesOnly() {
    FakePort port;
    AudioDeviceFollow follow(port);
    // Taken after construction, since building the follower may already have read the lists; only
    // reads from here on matter.
    const int reads = port.reads;
    port.outputs << u"usb"_qs;
    port.calls = {{u"c1"_qs, u"spk"_qs, u"mic"_qs}};
    follow.onDefaultDeviceChanged();
    QCOMPARE(port.publishes, 1);
    QCOMPARE(port.reads, reads);
    QVERIFY(port.moves.isEmpty());
    // The baseline did not move: usb still counts as new at the next change.
    follow.onAudioDevicesChanged();
    // Had the default change taken over the new list, "usb" would already be known here and c1
    // would stay on "spk".
    QCOMPARE(port.moves, QStringList({u"out c1 usb"_qs}));
}

QTEST_MAIN(TestAudioDeviceFollow)
#include "tst_AudioDeviceFollow.moc"
