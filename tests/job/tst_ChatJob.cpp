// A conversation during a call, in a demo world of its own with chat on: the user signed in by
// the launcher calls the demo number, opens the call's conversation from the call window, types
// a message and sends it with Return; the demo number's chat peer (sipp) receives it, answers
// with its own delivered and displayed notifications, and replies. Checked by what the user sees
// (the message's mark turns to read, the reply shows) and by what the peer received. Asked for
// a self-destructing answer, the peer replies with an ephemeral message (ten seconds once read):
// it shows in the open conversation, then goes from the screen at its expiry. The team meeting
// (a sipp focus whose conference information names a chat room) is among the user's meetings by
// the team lead's invitation: called, its call window offers the room; a message sent there
// reaches the room, and after the call the meeting's row in the calls tab opens that room with
// the message in it.
#include "JobSteps.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Reply = u"Got it, thanks! The demo number read your message."_s;
const QString Sent = u"Can you confirm the appointment?"_s;
const QString AskEphemeral = u"Please send the gate code as a self-destructing note."_s;
const QString EphemeralReply = u"This note deletes itself 10 seconds after you read it."_s;
const QString MeetingAddress = u"sip:team-meeting@127.0.0.1"_s;
const QString MeetingSubject = u"Team meeting"_s;
const QString MeetingLog = u"sipp/meeting-messages.log"_s;
const QString ToTheRoom = u"Joining from the demo desk, hello everyone."_s;
} // namespace

class TestChatJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    QString deliveryMark() { return m_world.property(u"chatMessageDeliveryIcon"_s, u"source"_s).toString(); }
    // A call to the demo number connected, its conversation opened from the call window and the
    // text typed there, not sent yet.
    void callAndType(const QString &text) {
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.click(u"chatPanelButton"_s, u"callsWindow"_s); }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY2(eventually([&] { return m_world.shown(u"sendingTextArea"_s); }), qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.typeInto(u"sendingTextArea"_s, text));
        QVERIFY2(eventually([&] { return m_world.text(u"sendingTextArea"_s) == text; }, 10000), qPrintable(m_world.text(u"sendingTextArea"_s)));
    }

private slots:
    void initTestCase() {
        m_world.setChat(true);
        m_steps.startSignedIn(u"agent1"_s);
        if (QTest::currentTestFailed())
            return;
        // Numbers are checked against the platform once its session is in, which follows the
        // registration: its first use (the line's details) says the program holds it.
        QVERIFY2(eventually([&] { return m_world.log(u"sim-requests.log"_s).contains(u"GET /api/phone/v1/me/line"_s); }, 120000),
                 qPrintable(m_world.log(u"sim-requests.log"_s).right(2000)));
    }
    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }
    void cleanup() {
        m_steps.tellScreensIfFailed();
        m_steps.endCallsShown();
    }

    void messageDuringACall() {
        callAndType(Sent);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.render(u"callsWindow"_s, u"chat-typed"_s));
        QVERIFY(m_world.key(u"Return"_s, u"sendingTextArea"_s));

        // The peer has it, as a message that asks for both notifications.
        QVERIFY2(eventually([&] { return m_world.log(u"sipp/chat-messages.log"_s).contains(Sent); }),
                 qPrintable(m_world.diagnostics()));
        QVERIFY(m_world.log(u"sipp/chat-messages.log"_s).contains(u"imdn.Disposition-Notification: positive-delivery, display"_s));
        // The composer is empty again, the message is read (its two checks), the reply is there.
        QVERIFY(eventually([&] { return m_world.text(u"sendingTextArea"_s).isEmpty(); }, 10000));
        QVERIFY2(eventually([&] { return deliveryMark().contains(u"checks"_s); }), qPrintable(deliveryMark()));
        QVERIFY2(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(Reply); }),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.screenText(u"callsWindow"_s).contains(Sent));
        QVERIFY(m_world.render(u"callsWindow"_s, u"chat-read-and-answered"_s));
        m_steps.hangUp();
    }

    // The conversation closed while the customer answers: the desktop shows the reply's
    // notification, and its click (the default action) brings the call window forward with its
    // chat panel open on that conversation, the reply in sight; not the main window's dialer.
    void messageNotificationOpensTheCallsConversation() {
        // Counted before the reply can come: the peer answers only what was sent.
        const int notificationsBefore = int(m_world.notifications().shown.size());
        callAndType(Sent);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.key(u"Return"_s, u"sendingTextArea"_s));
        QVERIFY2(eventually([&] { return m_world.log(u"sipp/chat-messages.log"_s).contains(Sent); }),
                 qPrintable(m_world.diagnostics()));
        // Closed before the reply comes (the peer answers a few seconds after it read ours).
        QVERIFY(m_world.click(u"chatPanelButton"_s, u"callsWindow"_s));
        QVERIFY(eventually([&] { return !m_world.shown(u"sendingTextArea"_s); }, 10000));
        const auto reply = [&]() -> const RecordingNotifications::Shown * {
            const auto &shown = m_world.notifications().shown;
            for (int i = int(shown.size()) - 1; i >= notificationsBefore; --i)
                if (!shown[i].closed && shown[i].body.contains(Reply))
                    return &shown[i];
            return nullptr;
        };
        QVERIFY2(eventually([&] { return reply() != nullptr; }), qPrintable(m_world.diagnostics()));
        QVERIFY(reply()->actions.contains(u"default"_s));
        QDBusMessage invoked = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                                          u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
        invoked << reply()->id << u"default"_s;
        QVERIFY(QDBusConnection(u"job-demo-bus"_s).send(invoked));
        QVERIFY2(eventually([&] { return m_world.shown(u"sendingTextArea"_s); }, 30000), qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY2(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(Reply); }),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.property(u"chatPanelButton"_s, u"checked"_s).toBool());
        QVERIFY(m_world.render(u"callsWindow"_s, u"chat-opened-from-the-notification"_s));
        m_steps.hangUp();
    }

    void ephemeralMessageExpiresOnScreen() {
        callAndType(AskEphemeral);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.key(u"Return"_s, u"sendingTextArea"_s));
        QVERIFY2(eventually([&] { return m_world.log(u"sipp/chat-messages.log"_s).contains(AskEphemeral); }),
                 qPrintable(m_world.diagnostics()));

        // The note shows in the open conversation, read there, so its countdown runs ...
        QVERIFY2(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(EphemeralReply); }),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.render(u"callsWindow"_s, u"chat-ephemeral-shown"_s));
        // ... and it is gone from the screen once its ten seconds are over; what was asked stays.
        QVERIFY2(eventually([&] { return !m_world.screenText(u"callsWindow"_s).contains(EphemeralReply); }, 90000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.screenText(u"callsWindow"_s).contains(AskEphemeral));
        QVERIFY(m_world.render(u"callsWindow"_s, u"chat-ephemeral-expired"_s));
        m_steps.hangUp();
    }

    void meetingConversationFromTheCallsTab() {
        // The team lead's invitation makes the team meeting one of the agent's meetings.
        QVERIFY2(eventually([&] { return m_world.diagnostics().contains(u"invitation to the team meeting reached agent1"_s); }, 120000),
                 qPrintable(m_world.diagnostics()));
        const QString before = m_world.log(MeetingLog);
        // Joined by its link, which the desktop hands to the program (a click on it in the
        // invitation's calendar entry), as a second start of the program would.
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        QVERIFY(m_world.control(u"call "_s + MeetingAddress));
        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }), qPrintable(m_world.diagnostics()));
        // The focus answers, then names the room in its conference information: the button comes.
        QVERIFY2(eventually([&] { return m_world.shown(u"chatPanelButton"_s); }, 90000),
                 qPrintable(m_world.screenText(u"callsWindow"_s) + m_world.log(MeetingLog).mid(before.size()).right(3000)));
        QVERIFY2(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(MeetingSubject); }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.click(u"chatPanelButton"_s, u"callsWindow"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"sendingTextArea"_s); }), qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.typeInto(u"sendingTextArea"_s, ToTheRoom));
        QVERIFY2(eventually([&] { return m_world.text(u"sendingTextArea"_s) == ToTheRoom; }, 10000),
                 qPrintable(m_world.text(u"sendingTextArea"_s)));
        QVERIFY(m_world.key(u"Return"_s, u"sendingTextArea"_s));
        // The room has it, at its own address, and the demo number's chat peer does not.
        QVERIFY2(eventually([&] {
                     const QString since = m_world.log(MeetingLog).mid(before.size());
                     return since.contains(ToTheRoom) && since.contains(u"MESSAGE sip:team-meeting-chat@"_s);
                 }),
                 qPrintable(m_world.log(MeetingLog).mid(before.size()).right(3000)));
        QVERIFY(!m_world.log(u"sipp/chat-messages.log"_s).contains(ToTheRoom));
        QVERIFY2(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(ToTheRoom); }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.render(u"callsWindow"_s, u"meeting-conversation-in-call"_s));
        m_steps.hangUp();
        if (QTest::currentTestFailed())
            return;
        if (eventually([&] { return m_world.shown(u"afterCallClose"_s); }, 5000))
            QVERIFY(m_world.click(u"afterCallClose"_s));

        // The calls tab: the meeting's row, named by its subject, offers its conversation.
        QVERIFY2(eventually([&] { return m_world.text(u"historyPartyName"_s) == MeetingSubject; }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.click(u"callHistoryRow"_s, u"main"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"callDetailConversationButton"_s); }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QCOMPARE(m_world.text(u"callDetailTitle"_s), MeetingSubject);
        QVERIFY(m_world.render(u"main"_s, u"meeting-row-in-calls-tab"_s));
        QVERIFY(m_world.click(u"callDetailConversationButton"_s, u"main"_s));
        QVERIFY2(eventually([&] { return m_world.screenText(u"main"_s).contains(ToTheRoom); }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.shown(u"sendingTextArea"_s));
        QVERIFY(m_world.render(u"main"_s, u"meeting-conversation-from-calls-tab"_s));
        if (m_world.shown(u"chatBackButton"_s))
            QVERIFY(m_world.click(u"chatBackButton"_s, u"main"_s));
    }
};

int main(int argc, char *argv[]) {
    // The world's start and a call on two loaded cores take minutes: every wait is bounded on
    // its own, QtTest's five-minute watchdog is not.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestChatJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ChatJob.moc"
