// Conferences on the simulated network: a local conference's participants, devices, holds,
// leaving and speakers; refused operations; a focus's notifications mirrored; the meeting
// scheduler.
#include "sdk/CallLog.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/ConferenceListener.h"
#include "sdk/ConferenceParams.h"
#include "sdk/ConferenceScheduler.h"
#include "sdk/ConferenceSchedulerListener.h"
#include "sdk/Core.h"
#include "sdk/ParticipantDeviceListener.h"
#include "sdk/TestControl.h"
#include "sdk/conference/FocusSession.h"
#include "tests/support/SimulatedCallBench.h"

#include <QTest>

using namespace tavrel;
using DeviceState = ParticipantDevice::State;

namespace {

// Every conference event as a short text, in order.
class ConferenceEvents : public ConferenceListener {
public:
    // A participant that is null or has no address shows as "?", a device as "-" in the overload
    // below, so a broken event stays readable in the log instead of crashing the test.
    static std::string who(const std::shared_ptr<const Participant> &p) {
        return p && p->getAddress() ? p->getAddress()->getUsername() : std::string("?");
    }
    static std::string who(const std::shared_ptr<const ParticipantDevice> &d) {
        return d && d->getAddress() ? d->getAddress()->getUsername() : std::string("-");
    }
    void onParticipantAdded(const Conf &, const std::shared_ptr<Participant> &p) override { add("+" + who(p)); }
    void onParticipantRemoved(const Conf &, const std::shared_ptr<const Participant> &p) override { add("-" + who(p)); }
    void onParticipantAdminStatusChanged(const Conf &, const std::shared_ptr<const Participant> &p) override {
        add("admin " + who(p) + (p->isAdmin() ? " on" : " off"));
    }
    void onParticipantDeviceAdded(const Conf &, const std::shared_ptr<ParticipantDevice> &d) override {
        add("+dev " + who(d));
    }
    void onParticipantDeviceRemoved(const Conf &, const std::shared_ptr<const ParticipantDevice> &d) override {
        add("-dev " + who(d));
    }
    // States are logged as enum numbers. Those met in these tests are 1 (present), 3 (left), 6 (on
    // hold) and 7 (alerting), so "state bob 6" means that bob's device went on hold.
    void onParticipantDeviceStateChanged(const Conf &, const std::shared_ptr<const ParticipantDevice> &d,
                                         ParticipantDevice::State s) override {
        add("state " + who(d) + " " + std::to_string(int(s)));
    }
    void onParticipantDeviceIsSpeakingChanged(const Conf &, const std::shared_ptr<const ParticipantDevice> &d,
                                              bool speaking) override {
        add((speaking ? "speaks " : "silent ") + who(d));
    }
    void onParticipantDeviceScreenSharingChanged(const Conf &, const std::shared_ptr<const ParticipantDevice> &d,
                                                 bool on) override {
        add((on ? "shares " : "unshares ") + who(d));
    }
    void onActiveSpeakerParticipantDevice(const Conf &, const std::shared_ptr<ParticipantDevice> &d) override {
        add("active " + who(d));
    }
    void onSubjectChanged(const Conf &, const std::string &subject) override { add("subject " + subject); }
    // The operation is logged as its number and the message is dropped. Adding a participant is 0,
    // removing one 1, changing an admin 2 and changing the subject 3.
    void onOperationFailed(const Conf &, Conference::Operation op, const std::string &) override {
        add("failed " + std::to_string(int(op)));
    }
    void onFullStateReceived(const Conf &) override { add("full"); }
    // The event carries no value, so the text records what the conference's current parameters say
    // at the moment of the report. The parameters must therefore be up to date before listeners
    // hear of the change.
    void onAvailableMediaChanged(const Conf &c) override {
        add(std::string("chat ") + (c->getCurrentParams()->chatEnabled() ? "on" : "off"));
    }
    void onStateChanged(const Conf &, Conference::State s) override { add("conf " + std::to_string(int(s))); }

    void add(const std::string &text) { log << QString::fromStdString(text); }
    // What arrived since the last take.
    QStringList take() {
        QStringList out = log;
        log.clear();
        return out;
    }
    QStringList log;
};

// Collects what a single device tells its own listeners, to be held against what the conference
// reports about the same device.
class DeviceEvents : public ParticipantDeviceListener {
public:
    void onStateChanged(const std::shared_ptr<ParticipantDevice> &, ParticipantDevice::State s) override {
        states << int(s);
    }
    void onIsSpeakingChanged(const std::shared_ptr<ParticipantDevice> &, bool speaking) override {
        speakings << speaking;
    }
    QList<int> states;
    QList<bool> speakings;
};

// Keeps the scheduler's states as numbers in the order they came; scheduler_data lists the
// sequences expected.
class SchedulerEvents : public ConferenceSchedulerListener {
public:
    void onStateChanged(const std::shared_ptr<ConferenceScheduler> &, ConferenceScheduler::State s) override {
        states << int(s);
    }
    QList<int> states;
};

// The order of the list is kept and nothing is merged, so a user with two devices would appear
// twice. Comparisons therefore check the order of joining as well as who is there.
QStringList usersOf(const std::list<std::shared_ptr<ParticipantDevice>> &devices) {
    QStringList out;
    for (const auto &d : devices)
        out << QString::fromStdString(ConferenceEvents::who(d));
    return out;
}

QStringList usersOf(const std::list<std::shared_ptr<Participant>> &participants) {
    QStringList out;
    for (const auto &p : participants)
        out << QString::fromStdString(ConferenceEvents::who(p));
    return out;
}

// A local conference of alice with bob and carol, each answering at once.
struct LocalConference {
    // Both calls are set up and the conference exists, but neither call is a member yet: each test
    // adds the ones it needs. The loop turn and the take at the end clear away the events of the
    // creation, so a test starts with an empty log.
    LocalConference() {
        bench.answeringParty("bob");
        bench.answeringParty("carol");
        bob = bench.callTo("bob");
        carol = bench.callTo("carol");
        auto params = bench.core->createConferenceParams(nullptr);
        params->setSubject("Local");
        conference = bench.core->createConferenceWithParams(params);
        conference->addListener(events);
        bench.core->iterate();
        events->take();
    }
    void iterate() { bench.core->iterate(); }
    // Declared first so that it is destroyed last: the calls and the conference below are released
    // while the bench with its core still exists.
    SimulatedCallBench bench;
    std::shared_ptr<Call> bob, carol;
    std::shared_ptr<Conference> conference;
    std::shared_ptr<ConferenceEvents> events = std::make_shared<ConferenceEvents>();
};

// Builds one RFC 4575 document from ready-made XML pieces, which are inserted without escaping.
// The version and the full or partial state decide whether the conference applies the document, so
// tests must number their documents deliberately.
std::string conferenceInfo(unsigned long version, const std::string &state, const std::string &users,
                           const std::string &description = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<conference-info xmlns=\"urn:ietf:params:xml:ns:conference-info\""
           " xmlns:x=\"urn:tavrel:params:xml:ns:conference-info-ext\""
           " entity=\"sip:conf-1@focus.example.org\" state=\"" +
           state + "\" version=\"" + std::to_string(version) + "\">" + description + "<users>" + users +
           "</users></conference-info>";
}

// An empty inner part with the state "deleted" removes the user; with "partial" only what the
// inner part contains is changed.
std::string user(const std::string &name, const std::string &inner, const std::string &state = "full") {
    return "<user entity=\"sip:" + name + "@example.org\" state=\"" + state + "\">" + inner + "</user>";
}

// The device address is on another host than the user's but has the same user name, so devices and
// participants show under the same name in the lists and in the log. The extra part goes after the
// status and holds media or the speaking mark.
std::string endpoint(const std::string &name, const std::string &status, const std::string &extra = {},
                     const std::string &state = "full") {
    return "<endpoint entity=\"sip:" + name + "@pc.example.org\" state=\"" + state + "\"><status>" + status +
           "</status>" + extra + "</endpoint>";
}

} // namespace

// The class has no fields: each case builds its own bench, so the cases can run alone or in any
// order. The local cases start from LocalConference with real simulated calls; most focus cases
// hand documents straight to the conference's focus session, without a call. In both, changes are
// reported to listeners when the core's loop turns.
class TestConference : public QObject {
    Q_OBJECT

private slots:
    void mergedCallsBecomeParticipantsAndDevices();
    void membersHoldLeaveAndHangUp();
    void addParticipantByAddress();
    void recordingFollowsMemberCalls();
    void refusedOperations_data();
    void refusedOperations();
    void speakingAndActiveSpeaker_data();
    void speakingAndActiveSpeaker();
    void focusNotifications_data();
    void focusNotifications();
    void focusNotificationsKeepTheirOrder();
    void focusOperationsRefusedWithoutWire();
    void focusChatRoom_data();
    void focusChatRoom();
    void focusChatRoomJoinedAgain();
    void focusChatRoomInCallLog_data();
    void focusChatRoomInCallLog();
    void localConferenceHasNoChatRoom();
    void scheduler_data();
    void scheduler();
    void meetingInfoCopies();
};

void TestConference::mergedCallsBecomeParticipantsAndDevices() {
    LocalConference local;
    auto &conference = local.conference;
    QCOMPARE(conference->addParticipants({local.bob, local.carol}), 0);
    // The change is there at once, its report waits for the loop.
    QCOMPARE(usersOf(conference->getParticipantList()), (QStringList{"bob", "carol"}));
    // Listeners are told from the loop and not from within addParticipants, so that they can call
    // back into the conference without meeting it half changed.
    QVERIFY(local.events->log.isEmpty());
    local.iterate();
    QCOMPARE(local.events->take(), (QStringList{"+bob", "+dev bob", "state bob 1", "+carol", "+dev carol",
                                                "state carol 1"}));
    // Ours first, then the members' in the order they joined.
    QCOMPARE(usersOf(conference->getParticipantDeviceList()), (QStringList{"alice", "bob", "carol"}));
    // The list includes our own device, which has to meet the same conditions as the members'
    // devices, though no call of ours stands behind it.
    const auto devices = conference->getParticipantDeviceList();
    for (const auto &device : devices) {
        QCOMPARE(device->getState(), DeviceState::Present);
        QVERIFY(device->isInConference());
        QVERIFY(device->getTimeOfJoining() > 0);
        QVERIFY(device->getStreamAvailability(StreamType::Audio));
        QVERIFY(!device->getStreamAvailability(StreamType::Video));
        QVERIFY(device->getParticipant());
    }
    // Follows the links all the way round: from the call to its device, to the participant, and
    // back to the same call.
    QCOMPARE(conference->deviceOfCall(local.bob)->getParticipant()->getCall(), local.bob);
    // We are not in the participant list, but our device is in the device list. That is why two
    // participants go with three devices.
    QCOMPARE(conference->getMe()->getDevices().size(), size_t(1));
    // A conference mixed here has no address others could dial and no call of its own; it only has
    // the calls of its members.
    QVERIFY(!conference->getConferenceAddress());
    QVERIFY(!conference->getCall());
    QVERIFY(!conference->getActiveSpeakerParticipantDevice());
    QVERIFY(!conference->getScreenSharingParticipant());
    QCOMPARE(conference->getParticipantCount(), 2);
    QVERIFY(!conference->isHostedByFocus());
    QVERIFY(conference->getMe()->isAdmin());
    // The only admin is ourselves; members who joined through their calls are not.
    QVERIFY(!conference->getParticipantList().front()->isAdmin());
    QVERIFY(conference->getParticipantList().front()->getCreationTime() > 0);
    QCOMPARE(conference->setSubject("Renamed"), 0);
    local.iterate();
    QCOMPARE(local.events->take(), QStringList{"subject Renamed"});
    QCOMPARE(conference->getSubject(), std::string("Renamed"));
    // Terminating: everyone leaves, then the conference ends.
    QCOMPARE(conference->terminate(), 0);
    local.iterate();
    const auto ended = local.events->take();
    QCOMPARE(ended.first(), QString("conf 5"));
    QCOMPARE(ended.last(), QString("conf 6"));
    // Only the first and last events are fixed, 5 when the ending starts and 6 when it is over.
    // The departures in between are checked without an order.
    QVERIFY(ended.contains("-bob") && ended.contains("-carol"));
    QVERIFY(conference->getParticipantList().empty());
}

void TestConference::membersHoldLeaveAndHangUp() {
    LocalConference local;
    auto &conference = local.conference;
    conference->addParticipants({local.bob, local.carol});
    local.iterate();
    // Drops the events of joining, so that the exact lists further down hold only what each step
    // causes.
    local.events->take();
    auto bobDevice = conference->deviceOfCall(local.bob);
    auto deviceEvents = std::make_shared<DeviceEvents>();
    bobDevice->addListener(deviceEvents);

    // Bob holds us: his device is on hold (neither heard nor fed), then back.
    QVERIFY(TestControl::party(local.bench.core, "bob")->hold());
    // Two turns leave room for bob's request to be handled and for the report of his device's new
    // state, which itself waits for the loop.
    local.iterate();
    local.iterate();
    QCOMPARE(bobDevice->getState(), DeviceState::OnHold);
    QVERIFY(local.events->take().contains("state bob 6"));
    QVERIFY(TestControl::party(local.bench.core, "bob")->resume());
    local.iterate();
    local.iterate();
    QCOMPARE(bobDevice->getState(), DeviceState::Present);
    // The listener was added after bob had joined, so it hears only 6 for the hold and 1 for the
    // return, not the first 1 of joining.
    QCOMPARE(deviceEvents->states, (QList<int>{6, 1}));
    local.events->take();

    // We leave the mix (the others still hear each other) and come back.
    QCOMPARE(conference->leave(), 0);
    // A second leave is refused by its return value alone: the next take holds the single state
    // change of the first one and no "failed" entry.
    QCOMPARE(conference->leave(), -1);
    local.iterate();
    QCOMPARE(local.events->take(), QStringList{"state alice 3"});
    // Having left, we keep our place in the device list with state 3, so coming back is a change
    // of state and not a new device.
    QCOMPARE(usersOf(conference->getParticipantDeviceList()), (QStringList{"alice", "bob", "carol"}));
    QCOMPARE(conference->enter(), 0);
    local.iterate();
    QCOMPARE(local.events->take(), QStringList{"state alice 1"});

    // Carol hangs up: her participant and device go, counts follow.
    QVERIFY(TestControl::party(local.bench.core, "carol")->hangUp());
    local.iterate();
    local.iterate();
    // Leaving runs in the opposite order to joining: the device goes before its participant, so a
    // listener never sees a device whose participant was already reported gone.
    QCOMPARE(local.events->take(), (QStringList{"-dev carol", "-carol"}));
    QCOMPARE(conference->getParticipantCount(), 1);
    QCOMPARE(usersOf(conference->getParticipantDeviceList()), (QStringList{"alice", "bob"}));
    // The ended call no longer leads to a device; the lookup gives null, which callers have to
    // expect.
    QVERIFY(!conference->deviceOfCall(local.carol));

    // Removing bob hangs up his call.
    QCOMPARE(conference->removeParticipant(conference->getParticipantList().front()), 0);
    local.iterate();
    // The fixture still holds the call object, which is why its end can be read after the
    // participant is gone.
    QVERIFY(local.bob->isEnded());
    QCOMPARE(local.events->take(), (QStringList{"-dev bob", "-bob"}));
}

// The conference is recorded while a member call is, by the other side or here; a call that
// leaves takes its recording with it.
void TestConference::recordingFollowsMemberCalls() {
    LocalConference local;
    auto &conference = local.conference;
    QVERIFY(!conference->isRecording());
    conference->addParticipants({local.bob, local.carol});
    local.iterate();
    QVERIFY(!conference->isRecording());
    TestControl::fireRemoteRecording(local.bob, true);
    local.iterate();
    QVERIFY(conference->isRecording());
    TestControl::fireRemoteRecording(local.bob, false);
    local.iterate();
    QVERIFY(!conference->isRecording());
    TestControl::fireRemoteRecording(local.carol, true);
    // Read without a loop turn in between: the answer follows the member calls at once and does
    // not wait for a report.
    QVERIFY(conference->isRecording());
    // Carol hangs up while her recording is still on. The conference must stop counting it
    // although no "recording off" ever came for her call.
    QVERIFY(TestControl::party(local.bench.core, "carol")->hangUp());
    local.iterate();
    local.iterate();
    QVERIFY(!conference->isRecording());
}

void TestConference::addParticipantByAddress() {
    LocalConference local;
    // Dave has to exist on the simulated network before he is invited, and he answers by himself.
    local.bench.answeringParty("dave");
    auto &conference = local.conference;
    QCOMPARE(conference->addParticipant(Address::parse("sip:dave@sip.example.org")), 0);
    QVERIFY(conference->getParticipantList().empty()); // joins once answered
    // Several turns are needed, since the call has to go out, be answered and then be joined to
    // the conference, each driven by the loop.
    for (int i = 0; i < 4; ++i)
        local.iterate();
    QCOMPARE(usersOf(conference->getParticipantList()), QStringList{"dave"});
    QVERIFY(local.events->take().contains("+dev dave"));
    // Bob's and carol's calls are running too, but were never added, so dave's is the only member
    // call.
    QCOMPARE(conference->getCalls().size(), size_t(1));
    QCOMPARE(conference->getCalls().front()->getConference(), conference);
}

// The first number picks the case of the switch in refusedOperations and has to stay in step with
// it; the second is the operation that the failure report must name.
void TestConference::refusedOperations_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("operation");
    QTest::newRow("null address") << 0 << int(Conference::Operation::AddParticipant);
    QTest::newRow("admin on a local conference") << 2 << int(Conference::Operation::SetAdmin);
    QTest::newRow("participant of no conference") << 3 << int(Conference::Operation::RemoveParticipant);
    QTest::newRow("add after the end") << 4 << int(Conference::Operation::AddParticipant);
}

void TestConference::refusedOperations() {
    QFETCH(int, which);
    QFETCH(int, operation);
    LocalConference local;
    auto &conference = local.conference;
    conference->addParticipant(local.bob);
    local.iterate();
    local.events->take();
    // Compared with "not more than" below, because the row that ends the conference also ends
    // bob's call and lowers the count. What must not happen is a new call to dave.
    const auto callsBefore = local.bench.core->getCallsNb();
    int result = 0;
    switch (which) {
    // The null pointer is given a type because addParticipant takes either a call or an address; a
    // bare nullptr would fit both and not compile.
    case 0: result = conference->addParticipant(std::shared_ptr<const Address>()); break;
    case 2: result = conference->setParticipantAdminStatus(conference->getParticipantList().front(), true); break;
    // The participant is made on the spot and belongs to no conference, so removing it has to fail
    // even though the object itself is valid.
    case 3: result = conference->removeParticipant(Participant::create(Address::parse("sip:x@y.org"), false)); break;
    case 4:
        // The end and its events are dealt with first, so that the only thing left to report is
        // the refused invitation.
        conference->terminate();
        local.iterate();
        local.events->take();
        result = conference->addParticipant(Address::parse("sip:dave@sip.example.org"));
        break;
    }
    QCOMPARE(result, -1);
    // Reported from the loop, never inside the call; nothing was sent or changed.
    QVERIFY(local.events->log.isEmpty());
    local.iterate();
    QCOMPARE(local.events->take(), QStringList{"failed " + QString::number(operation)});
    QVERIFY(local.bench.core->getCallsNb() <= callsBefore);
    if (which == 2)
        QVERIFY(!conference->getParticipantList().front()->isAdmin());
}

void TestConference::speakingAndActiveSpeaker_data() {
    // Frames of 20 ms: who sends what level (dBFS) for how many frames, in turn; then who
    // speaks and who is active at the end.
    QTest::addColumn<QStringList>("script"); // "who level frames"
    QTest::addColumn<QStringList>("speaking");
    QTest::addColumn<QString>("active");
    // Ten frames are 200 ms, which is enough at -20 dBFS both to count as speaking and to become
    // the active speaker.
    QTest::newRow("one talker") << QStringList{"bob -20 10"} << QStringList{"bob"} << "bob";
    QTest::newRow("silence is nobody") << QStringList{"bob -70 10"} << QStringList{} << "";
    QTest::newRow("a pause keeps the speaker") << QStringList{"bob -20 10", "bob -70 10"} << QStringList{"bob"}
                                               << "bob";
    // Forty silent frames are 800 ms and end the speaking, while the 200 ms of the row above do
    // not. The active speaker stays, because nobody else has taken over.
    QTest::newRow("a long pause ends speaking, not activity")
        << QStringList{"bob -20 10", "bob -70 40"} << QStringList{} << "bob";
    // Two frames, 40 ms, already mark carol as speaking but do not make her active, even at 20 dB
    // above bob. Bob has been silent just as briefly and still counts as speaking.
    QTest::newRow("a blip does not steal the floor")
        << QStringList{"bob -30 20", "carol -10 2"} << QStringList{"bob", "carol"} << "bob";
    // With 20 frames, 400 ms, the same level does make carol active. Bob's equally long silence is
    // still within the time that keeps him marked as speaking.
    QTest::newRow("the louder takes over") << QStringList{"bob -30 20", "carol -10 20"}
                                           << QStringList{"bob", "carol"} << "carol";
    QTest::newRow("a held member is not heard") << QStringList{"hold carol", "carol -10 20"} << QStringList{} << "";
    QTest::newRow("our microphone counts") << QStringList{"alice -15 20"} << QStringList{"alice"} << "alice";
    // Once we have left the mix our microphone level must not count, although our device is still
    // in the list.
    QTest::newRow("not after leaving") << QStringList{"leave", "alice -15 20"} << QStringList{} << "";
}

void TestConference::speakingAndActiveSpeaker() {
    QFETCH(QStringList, script);
    QFETCH(QStringList, speaking);
    QFETCH(QString, active);
    LocalConference local;
    auto &conference = local.conference;
    conference->addParticipants({local.bob, local.carol});
    local.iterate();
    // Our own device is found through getMe, as no call leads to it; the members' devices are
    // found through their calls. Any name other than alice and bob stands for carol.
    auto device = [&](const QString &name) {
        return name == "alice" ? conference->getMe()->getDevices().front()
                               : conference->deviceOfCall(name == "bob" ? local.bob : local.carol);
    };
    // The test keeps its own clock in milliseconds and hands it to reportLevel. It runs on across
    // the steps, so the silence of one step adds to what the earlier ones left.
    int64_t now = 0;
    // Everyone sends its frames side by side: the others silent while one talks.
    for (const auto &step : script) {
        const auto parts = step.split(' ');
        if (parts[0] == "hold") {
            TestControl::party(local.bench.core, parts[1].toStdString())->hold();
            local.iterate();
            local.iterate();
            continue;
        }
        if (parts[0] == "leave") {
            conference->leave();
            continue;
        }
        // The clock moves once per frame, after all three devices have reported, so their levels
        // carry the same time. For "bob -20 10" the frames run from 0 to 180 ms with bob at -20
        // and the others at -90, and the next step starts at 200.
        for (int frame = 0; frame < parts[2].toInt(); ++frame, now += 20)
            for (const QString name : {"alice", "bob", "carol"})
                conference->reportLevel(device(name), name == parts[0] ? parts[1].toFloat() : -90.0f, now);
    }
    local.iterate();
    QStringList speakers;
    for (const auto &d : conference->getParticipantDeviceList())
        if (d->getIsSpeaking())
            speakers << QString::fromStdString(ConferenceEvents::who(d));
    // The speakers are gathered in device order, ours first and then by joining, so the rows have
    // to name them in that order as well.
    QCOMPARE(speakers, speaking);
    const auto activeDevice = conference->getActiveSpeakerParticipantDevice();
    QCOMPARE(QString::fromStdString(activeDevice ? ConferenceEvents::who(activeDevice) : std::string()), active);
    // The reports agree with the reads and never flicker: one "speaks" per talker at most.
    const auto log = local.events->take();
    for (const QString name : {"alice", "bob", "carol"})
        QVERIFY(log.count("speaks " + name) <= 1);
}

void TestConference::focusNotifications_data() {
    // Documents the focus sends in order; what the conference shows after the last one.
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("admins");
    QTest::addColumn<QString>("sharing");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("subject");
    // Alice is the account of the bench, so this entry describes ourselves: it appears in the
    // device list and through getMe, but not among the participants.
    const std::string me = user("alice", "<roles><entry>participant</entry></roles>" + endpoint("alice", "connected"));
    const std::string bob = user("bob", "<display-text>Bob</display-text><roles><entry>admin</entry></roles>" +
                                            endpoint("bob", "connected"));
    // Carol comes without roles, which reads as not being an admin, and her endpoint is still
    // ringing, which shows as state 7.
    const std::string carol = user("carol", endpoint("carol", "alerting"));
    const std::string subject =
        "<conference-description><subject>Weekly</subject></conference-description>";
    auto list = [](std::initializer_list<std::string> docs) {
        QStringList out;
        for (const auto &d : docs)
            out << QString::fromStdString(d);
        return out;
    };
    QTest::newRow("full state") << list({conferenceInfo(1, "full", me + bob + carol, subject)})
                                << QStringList{"alice", "bob", "carol"} << QStringList{"1", "1", "7"}
                                << QStringList{"bob"} << "" << "" << "Weekly";
    // A partial document touches only what it names: carol goes from 7 to 1 and bob from 1 to 6,
    // while alice stays as she was. Bob also remains admin, since his entry says nothing about
    // roles.
    QTest::newRow("partial: carol answers, bob goes on hold")
        << list({conferenceInfo(1, "full", me + bob + carol),
                 conferenceInfo(2, "partial",
                                user("carol", endpoint("carol", "connected", {}, "partial"), "partial") +
                                    user("bob", endpoint("bob", "on-hold", {}, "partial"), "partial"))})
        << QStringList{"alice", "bob", "carol"} << QStringList{"1", "6", "1"} << QStringList{"bob"} << "" << ""
        << "";
    // Deleting the user takes away his device and his admin entry with him; no separate deletion
    // of the endpoint is sent.
    QTest::newRow("partial: a user deleted")
        << list({conferenceInfo(1, "full", me + bob + carol), conferenceInfo(2, "partial", user("bob", "", "deleted"))})
        << QStringList{"alice", "carol"} << QStringList{"1", "7"} << QStringList{} << "" << "" << "";
    // These entries carry roles but no endpoints. In a partial state that leaves the devices
    // alone, so both stay in the list with state 1.
    QTest::newRow("admin given and taken")
        << list({conferenceInfo(1, "full", me + bob),
                 conferenceInfo(2, "partial",
                                user("alice", "<roles><entry>admin</entry></roles>", "partial") +
                                    user("bob", "<roles><entry>participant</entry></roles>", "partial"))})
        << QStringList{"alice", "bob"} << QStringList{"1", "1"} << QStringList{"alice"} << "" << "" << "";
    // Two marks are read from one endpoint: the extension's speaking element makes bob the active
    // speaker, and a video stream labelled "slides" that he only sends makes him the one sharing.
    QTest::newRow("screen shared and active speaker")
        << list({conferenceInfo(1, "full",
                                me + user("bob", endpoint("bob", "connected",
                                                          "<x:speaking>true</x:speaking><media id=\"2\"><type>video</type>"
                                                          "<label>slides</label><status>sendonly</status></media>")))})
        << QStringList{"alice", "bob"} << QStringList{"1", "1"} << QStringList{} << "bob" << "bob" << "";
    // The version jumps from 1 to 5. A full state may do so, because it needs nothing from the
    // documents in between; bob is gone simply because it does not list him.
    QTest::newRow("a later full state replaces everything")
        << list({conferenceInfo(1, "full", me + bob + carol), conferenceInfo(5, "full", me + carol)})
        << QStringList{"alice", "carol"} << QStringList{"1", "7"} << QStringList{} << "" << "" << "";
    // The second document breaks off in the middle of its first tag, the third is well formed but
    // gives bob an unknown state. Neither may change the list, not even in part.
    QTest::newRow("a body that does not read changes nothing")
        << list({conferenceInfo(1, "full", me + bob), "<conference-info xmlns=\"urn:ietf:params:xml:ns:conference-info\"",
                 conferenceInfo(2, "partial", user("bob", "", "bogus"))})
        << QStringList{"alice", "bob"} << QStringList{"1", "1"} << QStringList{"bob"} << "" << "" << "";
    // After version 3, the full state 2 is older and the partial state 3 is a repeat. Both are
    // ignored, so carol never appears and bob is not deleted.
    QTest::newRow("a version going backwards changes nothing")
        << list({conferenceInfo(3, "full", me + bob), conferenceInfo(2, "full", me + carol),
                 conferenceInfo(3, "partial", user("bob", "", "deleted"))})
        << QStringList{"alice", "bob"} << QStringList{"1", "1"} << QStringList{"bob"} << "" << "" << "";
    // The partial state 3 builds on a version 2 that never came, so it cannot be applied. Bob
    // stays until a full state arrives, and the conference asks the focus for one.
    QTest::newRow("a missed version waits for the full state")
        << list({conferenceInfo(1, "full", me + bob), conferenceInfo(3, "partial", user("bob", "", "deleted"))})
        << QStringList{"alice", "bob"} << QStringList{"1", "1"} << QStringList{"bob"} << "" << "" << "";
}

void TestConference::focusNotifications() {
    QFETCH(QStringList, documents);
    QFETCH(QStringList, devices);
    QFETCH(QStringList, states);
    QFETCH(QStringList, admins);
    QFETCH(QString, sharing);
    QFETCH(QString, active);
    QFETCH(QString, subject);
    SimulatedCallBench bench;
    // Neither parameters nor a call are given: the conference only mirrors the documents handed to
    // its focus session below.
    auto conference = Conference::createForFocus(bench.core, nullptr,
                                                 Address::parse("sip:conf-1@focus.example.org;isfocus"), nullptr);
    QVERIFY(conference->isHostedByFocus());
    QCOMPARE(conference->getConferenceAddress()->getUsername(), std::string("conf-1"));
    // All documents go in before the loop turns once, so the checks see the result of the last
    // one, not the steps between.
    for (const auto &doc : documents)
        conference->focus()->applyNotification(doc.toStdString());
    bench.core->iterate();
    QCOMPARE(usersOf(conference->getParticipantDeviceList()), devices);
    QStringList gotStates, gotAdmins;
    for (const auto &d : conference->getParticipantDeviceList())
        gotStates << QString::number(int(d->getState()));
    QCOMPARE(gotStates, states);
    // We are not in the participant list, so our own role is asked for separately. This puts alice
    // first, and the rows have to list her that way.
    if (conference->getMe()->isAdmin())
        gotAdmins << "alice";
    for (const auto &p : conference->getParticipantList())
        if (p->isAdmin())
            gotAdmins << QString::fromStdString(ConferenceEvents::who(p));
    QCOMPARE(gotAdmins, admins);
    const auto sharer = conference->getScreenSharingParticipant();
    QCOMPARE(QString::fromStdString(sharer ? ConferenceEvents::who(sharer) : std::string()), sharing);
    if (sharer) {
        // The shared screen shows as the simulated engine's test pattern.
        const auto device = conference->getScreenSharingParticipantDevice();
        QVERIFY(device->getVideoPattern());
        // The same pattern object as the engine's "Screen" source is expected, which shows that
        // the device gives out the shared screen and not a camera picture.
        QCOMPARE(device->getVideoPattern(), TestControl::videoPattern(bench.core, "Screen"));
        QVERIFY(device->screenSharingEnabled());
    }
    const auto speaker = conference->getActiveSpeakerParticipantDevice();
    QCOMPARE(QString::fromStdString(speaker ? ConferenceEvents::who(speaker) : std::string()), active);
    QCOMPARE(QString::fromStdString(conference->getSubject()), subject);
    // Tied to its row by name, so this text has to stay equal to the one in
    // focusNotifications_data for the check to run. Exactly one request is expected for the one
    // gap.
    if (QByteArray(QTest::currentDataTag()) == "a missed version waits for the full state")
        QCOMPARE(conference->focus()->fullStateRequests(), 1);
}

void TestConference::focusNotificationsKeepTheirOrder() {
    SimulatedCallBench bench;
    auto events = std::make_shared<ConferenceEvents>();
    auto conference = Conference::createForFocus(bench.core, nullptr, Address::parse("sip:conf-1@focus.example.org"),
                                                 nullptr);
    conference->addListener(events);
    // Drops whatever the creation reported, so that the lists below begin with the first document.
    bench.core->iterate();
    events->take();
    const std::string bob = user("bob", endpoint("bob", "connected"));
    conference->focus()->applyNotification(conferenceInfo(1, "full", bob));
    QVERIFY(events->log.isEmpty());
    bench.core->iterate();
    // The single changes come first, each participant before his device, and "full" closes the
    // list. A listener that waits for it finds everything in place.
    QCOMPARE(events->take(), (QStringList{"+bob", "+dev bob", "state bob 1", "full"}));
    // Both documents are handed over before the loop turns. The hold has to be reported although
    // bob is deleted by the next document, and before his removal; joining the two into one final
    // state would lose "state bob 6".
    conference->focus()->applyNotification(
        conferenceInfo(2, "partial", user("bob", endpoint("bob", "on-hold", {}, "partial"), "partial")));
    conference->focus()->applyNotification(conferenceInfo(3, "partial", user("bob", "", "deleted")));
    bench.core->iterate();
    QCOMPARE(events->take(), (QStringList{"state bob 6", "-dev bob", "-bob"}));
}

void TestConference::focusOperationsRefusedWithoutWire() {
    SimulatedCallBench bench;
    auto events = std::make_shared<ConferenceEvents>();
    auto conference = Conference::createForFocus(bench.core, nullptr, Address::parse("sip:conf-1@focus.example.org"),
                                                 nullptr);
    conference->addListener(events);
    conference->focus()->applyNotification(conferenceInfo(1, "full", user("bob", endpoint("bob", "connected"))));
    bench.core->iterate();
    events->take();
    // Bob is a real participant of this conference, so the removal and the admin change below are
    // not refused because of an unknown participant.
    const auto bob = conference->getParticipantList().front();
    QCOMPARE(conference->addParticipant(Address::parse("sip:dave@example.org")), -1);
    QCOMPARE(conference->removeParticipant(bob), -1);
    QCOMPARE(conference->setParticipantAdminStatus(bob, true), -1);
    QCOMPARE(conference->setSubject("x"), -1);
    bench.core->iterate();
    // With no call to the focus there is nothing to carry a request. Each operation returns -1 at
    // once and is reported later, in the order asked: add, remove, admin, subject.
    QCOMPARE(events->take(), (QStringList{"failed 0", "failed 1", "failed 2", "failed 3"}));
    QCOMPARE(conference->getParticipantCount(), 1);
    QCOMPARE(bench.core->getCallsNb(), 0);
}

// A description whose <service-uris> holds the entries, each "uri purpose".
std::string serviceUris(std::initializer_list<std::pair<std::string, std::string>> entries) {
    // An empty list still gives a description with an empty <service-uris>. That differs from
    // sending no description at all: in a partial state the first withdraws the chat room, the
    // second keeps it.
    std::string out = "<conference-description><service-uris>";
    for (const auto &[uri, purpose] : entries)
        out += "<entry><uri>" + uri + "</uri><purpose>" + purpose + "</purpose></entry>";
    return out + "</service-uris></conference-description>";
}

void TestConference::focusChatRoom_data() {
    // Documents the focus sends in order; the chat room the conference holds after the last one
    // (its address, empty for none) and what its listeners heard of it.
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<bool>("chatOn");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QStringList>("reports");
    const std::string bob = user("bob", endpoint("bob", "connected"));
    const std::string chat = serviceUris({{"sip:conf-1-chat@focus.example.org", "chat"}});
    auto list = [](std::initializer_list<std::string> docs) {
        QStringList out;
        for (const auto &d : docs)
            out << QString::fromStdString(d);
        return out;
    };
    QTest::newRow("the focus names none") << list({conferenceInfo(1, "full", bob)}) << true << "" << QStringList{};
    QTest::newRow("only other services")
        << list({conferenceInfo(1, "full", bob, serviceUris({{"https://focus.example.org/conf-1", "web-page"}}))}) << true
        << "" << QStringList{};
    // Entries with another purpose are passed over, and the first chat entry wins: the second chat
    // address neither replaces the room nor causes another report.
    QTest::newRow("a chat room among other services")
        << list({conferenceInfo(1, "full", bob,
                                serviceUris({{"https://focus.example.org/conf-1", "web-page"},
                                             {"sip:conf-1-chat@focus.example.org", "chat"},
                                             {"sip:other-chat@focus.example.org", "chat"}}))})
        << true << "sip:conf-1-chat@focus.example.org" << QStringList{"chat on"};
    // Silence about the description means no change in a partial state, so the room stays and
    // "chat on" is not reported again.
    QTest::newRow("a partial state without a description keeps it")
        << list({conferenceInfo(1, "full", bob, chat),
                 conferenceInfo(2, "partial", user("bob", endpoint("bob", "on-hold", {}, "partial"), "partial"))})
        << true << "sip:conf-1-chat@focus.example.org" << QStringList{"chat on"};
    QTest::newRow("a partial description without it withdraws it")
        << list({conferenceInfo(1, "full", bob, chat), conferenceInfo(2, "partial", "", serviceUris({}))}) << true << ""
        << QStringList{"chat on", "chat off"};
    // The same silence in a full state means that there is no room any more, because a full state
    // replaces all that was known.
    QTest::newRow("a later full state without it withdraws it")
        << list({conferenceInfo(1, "full", bob, chat), conferenceInfo(2, "full", bob)}) << true << ""
        << QStringList{"chat on", "chat off"};
    // A bare "sip:" names no host and cannot be an address. It counts as no room, and nothing is
    // reported.
    QTest::newRow("an address that does not read")
        << list({conferenceInfo(1, "full", bob, serviceUris({{"sip:", "chat"}}))}) << true << "" << QStringList{};
    QTest::newRow("chat off: none joined") << list({conferenceInfo(1, "full", bob, chat)}) << false << ""
                                           << QStringList{};
}

void TestConference::focusChatRoom() {
    QFETCH(QStringList, documents);
    QFETCH(bool, chatOn);
    QFETCH(QString, room);
    QFETCH(QStringList, reports);
    SimulatedCallBench bench;
    // Chat is turned off before the conference exists, so the room the focus names later is never
    // joined.
    if (!chatOn)
        bench.core->disableChat(Reason::Declined);
    // Asked with chat on, as the application asks: the conference has none until the focus names one.
    auto params = bench.core->createConferenceParams(nullptr);
    params->enableChat(true);
    auto conference = Conference::createForFocus(bench.core, params, Address::parse("sip:conf-1@focus.example.org;isfocus"),
                                                 nullptr);
    auto events = std::make_shared<ConferenceEvents>();
    conference->addListener(events);
    // Asking for chat is only a wish: the current parameters say what is there, and until the
    // focus names a room that is nothing.
    QVERIFY(!conference->getCurrentParams()->chatEnabled());
    QVERIFY(!conference->getChatRoom());
    bench.core->iterate();
    events->take();
    // Each notification in a turn of its own, as they come over the wire.
    for (const auto &doc : documents) {
        conference->focus()->applyNotification(doc.toStdString());
        bench.core->iterate();
    }
    // Only the chat reports are compared here; the participant and device events of the same
    // documents are left out.
    QStringList heard;
    for (const auto &line : events->take())
        if (line.startsWith(u"chat "))
            heard << line;
    QCOMPARE(heard, reports);
    const auto chatRoom = conference->getChatRoom();
    QCOMPARE(QString::fromStdString(chatRoom ? chatRoom->getPeerAddress()->asStringUriOnly() : std::string()), room);
    // The flag and the room have to agree in every row, since an application decides by the flag
    // whether to offer chat at all.
    QCOMPARE(conference->getCurrentParams()->chatEnabled(), !room.isEmpty());
    if (!chatRoom)
        return;
    // A group room of the account, joined with the conference's participants; its messages go
    // to the room's address.
    QCOMPARE(chatRoom->getState(), ChatRoom::State::Created);
    QVERIFY(chatRoom->hasCapability(int(ChatRoom::Capabilities::Conference)));
    QVERIFY(!chatRoom->hasCapability(int(ChatRoom::Capabilities::OneToOne)));
    QCOMPARE(chatRoom->getAccount(), bench.core->getDefaultAccount());
    // Like the conference's own participant list, the room's list leaves us out.
    QCOMPARE(usersOf(chatRoom->getParticipants()), QStringList{"bob"});
    const auto rooms = bench.core->getChatRooms();
    QVERIFY(std::find(rooms.begin(), rooms.end(), chatRoom) != rooms.end());
    auto message = chatRoom->createMessageFromUtf8("Hello everyone");
    message->send();
    bench.core->iterate();
    QCOMPARE(QString::fromStdString(message->getToAddress()->asStringUriOnly()), room);
    QCOMPARE(chatRoom->getLastMessageInHistory(), message);
    // The room relays a member's text as itself: it lands in the conference's room, no
    // one-to-one room is made for the room's address.
    const auto roomsBefore = bench.core->getChatRooms().size();
    // The sender is a party with the room's own address on the focus's domain, as the focus passes
    // on what members write. Without matching that address to the existing room, the text would
    // open a one-to-one chat with it.
    TestControl::party(bench.core, "conf-1-chat", "focus.example.org")->sendMessage("alice", "example.org", "Hi all, Bob here");
    bench.core->iterate();
    bench.core->iterate();
    QCOMPARE(chatRoom->getLastMessageInHistory()->getUtf8Text(), std::string("Hi all, Bob here"));
    QCOMPARE(bench.core->getChatRooms().size(), roomsBefore);
}

void TestConference::focusChatRoomJoinedAgain() {
    // The same conference joined a second time (a call again, the next day) finds its room
    // with its history, not a new one.
    SimulatedCallBench bench;
    // One document with version 1 serves both conferences: each conference counts versions from
    // its own start, so the second does not take it for a repeat.
    const std::string doc = conferenceInfo(1, "full", user("bob", endpoint("bob", "connected")),
                                           serviceUris({{"sip:conf-1-chat@focus.example.org", "chat"}}));
    auto first = Conference::createForFocus(bench.core, nullptr, Address::parse("sip:conf-1@focus.example.org;isfocus"), nullptr);
    first->focus()->applyNotification(doc);
    bench.core->iterate();
    const auto room = first->getChatRoom();
    QVERIFY(room);
    room->createMessageFromUtf8("Minutes are in the folder")->send();
    bench.core->iterate();
    // Ending the conference must leave the room and its messages in the core; the second
    // conference depends on finding them there.
    QCOMPARE(first->terminate(), 0);
    bench.core->iterate();
    auto second = Conference::createForFocus(bench.core, nullptr, Address::parse("sip:conf-1@focus.example.org;isfocus"), nullptr);
    second->focus()->applyNotification(doc);
    bench.core->iterate();
    // The same object is expected, not just an equal address, so an application holding the room
    // from the first time goes on receiving its messages.
    QCOMPARE(second->getChatRoom(), room);
    QCOMPARE(room->getLastMessageInHistory()->getUtf8Text(), std::string("Minutes are in the folder"));
    int conferenceRooms = 0;
    for (const auto &r : bench.core->getChatRooms())
        if (r->hasCapability(int(ChatRoom::Capabilities::Conference)))
            ++conferenceRooms;
    QCOMPARE(conferenceRooms, 1);
}

void TestConference::focusChatRoomInCallLog_data() {
    // Documents the focus sends during the call; the room its log keeps after the end.
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QString>("room");
    const auto bob = user("bob", endpoint("bob", "connected"));
    const std::string chat = serviceUris({{"sip:conf-1-chat@focus.example.org", "chat"}});
    auto list = [](std::initializer_list<std::string> docs) {
        QStringList out;
        for (const auto &d : docs)
            out << QString::fromStdString(d);
        return out;
    };
    QTest::newRow("a room named") << list({conferenceInfo(1, "full", bob, chat)}) << "sip:conf-1-chat@focus.example.org";
    // The log keeps a room that was named once even when the focus withdraws it before the end, so
    // that its messages can still be reached from the history.
    QTest::newRow("named, then withdrawn")
        << list({conferenceInfo(1, "full", bob, chat), conferenceInfo(2, "full", bob)}) << "sip:conf-1-chat@focus.example.org";
    QTest::newRow("none named") << list({conferenceInfo(1, "full", bob)}) << "";
}

// The call to a focus keeps the conference's room in its log, in the history; the room is
// found again by that address.
void TestConference::focusChatRoomInCallLog() {
    QFETCH(QStringList, documents);
    QFETCH(QString, room);
    SimulatedCallBench bench;
    bench.answeringParty("conf-1");
    const auto call = bench.callTo("conf-1");
    QVERIFY(call);
    // The comma expression turns the core's loop on each retry, as the macro evaluates it anew
    // every time; only then is the state compared. The wait ends after 5000 ms at the latest.
    QTRY_COMPARE_WITH_TIMEOUT((bench.core->iterate(), call->getState()), Call::State::StreamsRunning, 5000);
    // This time the call is passed along, which ties the conference to it; the room's address can
    // only reach the log through that link.
    auto conference = Conference::createForFocus(bench.core, nullptr, Address::parse("sip:conf-1@focus.example.org;isfocus"), call);
    for (const auto &doc : documents) {
        conference->focus()->applyNotification(doc.toStdString());
        bench.core->iterate();
    }
    // Taken before the call ends. In the row with the withdrawn room this is null already, while
    // the log still has the address, so the comparison at the end is made only when a room was
    // joined.
    const auto joined = conference->getChatRoom();
    const std::string callId = call->getCallLog()->getCallId();
    call->terminate();
    bench.core->iterate();
    // Read back from the history, not the call's own object.
    std::shared_ptr<CallLog> log;
    for (const auto &l : bench.core->getCallLogs())
        if (l->getCallId() == callId)
            log = l;
    QVERIFY(log);
    QVERIFY(log != call->getCallLog());
    QCOMPARE(QString::fromStdString(log->getChatRoomAddress() ? log->getChatRoomAddress()->asStringUriOnly() : std::string()), room);
    if (room.isEmpty())
        return;
    // The search needs parameters that ask for a group; with them the logged address leads back to
    // the conference's room.
    auto params = bench.core->createConferenceParams(nullptr);
    params->enableGroup(true);
    const auto found = bench.core->searchChatRoom(params, log->getLocalAddress(), log->getChatRoomAddress(), {});
    QVERIFY(found);
    QVERIFY(found->hasCapability(int(ChatRoom::Capabilities::Conference)));
    QCOMPARE(QString::fromStdString(found->getPeerAddress()->asStringUriOnly()), room);
    if (joined)
        QCOMPARE(found, joined);
    // Without group parameters the address names no one-to-one room.
    QVERIFY(!bench.core->searchChatRoom(nullptr, log->getLocalAddress(), log->getChatRoomAddress(), {}));
}

void TestConference::localConferenceHasNoChatRoom() {
    // This client serves no chat room: a conference hosted here has none, asked for or not,
    // and says so in its current parameters (the call window hides its chat button by them).
    LocalConference local;
    auto params = local.bench.core->createConferenceParams(nullptr);
    params->enableChat(true);
    auto conference = local.bench.core->createConferenceWithParams(params);
    QVERIFY(conference);
    // The parameters name no focus, so the conference is hosted here, and the wish for chat set
    // above is not carried over into its current parameters.
    QVERIFY(!conference->isHostedByFocus());
    QVERIFY(!conference->getCurrentParams()->chatEnabled());
    QVERIFY(!conference->getChatRoom());
}

// The scheduler's states are 2 while an address is requested, 4 while an existing meeting is
// changed, 3 when ready and 1 on error. The last column is the state of the meeting record: 0 for
// new, 1 for updated, 2 for cancelled; it is compared only when the sequence ends in 3.
void TestConference::scheduler_data() {
    QTest::addColumn<bool>("factory");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("infoState");
    QTest::newRow("allocated by the factory") << true << false << false << QList<int>{2, 3} << 0;
    QTest::newRow("no factory: error") << false << false << false << QList<int>{2, 1} << 0;
    QTest::newRow("update of a meeting") << true << true << false << QList<int>{4, 3} << 1;
    QTest::newRow("cancel of a meeting") << true << true << true << QList<int>{4, 3} << 2;
    // Without an address there is no meeting to cancel, so the error comes directly, with no 4
    // before it.
    QTest::newRow("cancel of a meeting without address") << true << false << true << QList<int>{1} << 0;
}

void TestConference::scheduler() {
    QFETCH(bool, factory);
    QFETCH(bool, existing);
    QFETCH(bool, cancel);
    QFETCH(QList<int>, states);
    QFETCH(int, infoState);
    SimulatedCallBench bench;
    auto account = bench.core->getDefaultAccount();
    QVERIFY(account);
    if (factory) {
        // The account's parameters are changed on a clone and set back as a whole, and this
        // happens before the scheduler is created, which takes the default account.
        auto params = account->getParams()->clone();
        params->setConferenceFactoryUri("sip:conference-factory@focus.example.org");
        account->setParams(params);
    }
    auto scheduler = bench.core->createConferenceScheduler();
    QCOMPARE(scheduler->getAccount(), account);
    QVERIFY(!scheduler->getInfo());
    auto events = std::make_shared<SchedulerEvents>();
    scheduler->addListener(events);
    auto info = ConferenceInfo::create();
    info->setSubject("Planning");
    info->setDateTime(1900000000);
    info->setDuration(45);
    // An address in the record is what marks a meeting as existing: setInfo then updates it
    // instead of asking the factory for a new one.
    if (existing)
        info->setUri(Address::parse("sip:conf-old@focus.example.org"));
    if (cancel)
        scheduler->cancelConference(info);
    else
        scheduler->setInfo(info);
    QVERIFY(events->states.isEmpty()); // from the loop only
    bench.core->iterate();
    bench.core->iterate();
    QCOMPARE(events->states, states);
    QCOMPARE(int(scheduler->getState()), states.last());
    // Only a ready scheduler has an address to show. The subject and duration are checked too,
    // since they have to survive both the allocation and a change.
    if (states.last() == 3) {
        QVERIFY(scheduler->getInfo()->getUri());
        QCOMPARE(scheduler->getInfo()->getUri()->getDomain(), std::string("focus.example.org"));
        QCOMPARE(int(scheduler->getInfo()->getState()), infoState);
        QCOMPARE(scheduler->getInfo()->getSubject(), std::string("Planning"));
        QCOMPARE(scheduler->getInfo()->getDuration(), 45);
        // The factory chooses the name of a new meeting, so only its beginning is checked; rfind
        // from position 0 tests for the prefix. An existing meeting brings its own address.
        if (!existing)
            QVERIFY(scheduler->getInfo()->getUri()->getUsername().rfind("conf-", 0) == 0);
    }
    // The caller's record is not changed behind its back.
    QCOMPARE(int(info->getState()), 0);
}

void TestConference::meetingInfoCopies() {
    auto info = ConferenceInfo::create();
    auto organizer = Address::parse("sip:alice@example.org");
    info->setOrganizer(organizer);
    info->setDescription("Agenda");
    info->setParticipantInfos({ParticipantInfo::create(Address::parse("sip:bob@example.org"))});
    auto copy = info->clone();
    // Changed after cloning, on the very object that was given to the original. The copy must
    // still have an empty display name, which it can only have with an address of its own.
    organizer->setDisplayName("Changed");
    QCOMPARE(copy->getOrganizer()->getDisplayName(), std::string());
    QCOMPARE(copy->getDescription(), std::string("Agenda"));
    QCOMPARE(copy->getParticipantInfos().size(), size_t(1));
    // Comparing the pointers shows that the entries themselves are copied and not just the list,
    // so editing an invitee in the copy leaves the original meeting alone.
    QVERIFY(copy->getParticipantInfos().front() != info->getParticipantInfos().front());
    QCOMPARE(copy->getParticipantInfos().front()->getAddress()->getUsername(), std::string("bob"));
}

// Runs the tests without a GUI, so no display is needed. The moc include after it is required
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConference)
#include "tst_Conference.moc"
