// A conversation during a call, in a demo world of its own with chat on: the user signed in by
// the launcher calls the demo number, opens the call's conversation from the call window, types
// a message and sends it with Return; the demo number's chat peer (sipp) receives it, answers
// with its own delivered and displayed notifications, and replies. Checked by what the user sees
// (the message's mark turns to read, the reply shows) and by what the peer received. Asked for
// a self-destructing answer, the peer replies with an ephemeral message (ten seconds once read):
// it shows in the open conversation, then goes from the screen at its expiry.
#include "JobSteps.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Reply = u"Got it, thanks! The demo number read your message."_s;
const QString Sent = u"Can you confirm the appointment?"_s;
const QString AskEphemeral = u"Please send the gate code as a self-destructing note."_s;
const QString EphemeralReply = u"This note deletes itself 10 seconds after you read it."_s;
} // namespace

class TestChatJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    QString deliveryMark() { return m_world.property(u"chatMessageDeliveryIcon"_s, u"imageSource"_s).toString(); }

private slots:
    void initTestCase() {
        m_world.setChat(true);
        QString error;
        const bool started = m_world.start(u"agent1"_s, &error);
        if (!started)
            qWarning().noquote() << error;
        QVERIFY2(started, qPrintable(error.left(500)));
        QVERIFY2(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 240000), qPrintable(m_world.diagnostics()));
        // Numbers are checked against the platform once its session is in, which follows the
        // registration: its first use (the line's details) says the program holds it.
        QVERIFY2(eventually([&] { return m_world.log(u"sim-requests.log"_s).contains(u"GET /api/phone/v1/me/line"_s); }, 120000),
                 qPrintable(m_world.log(u"sim-requests.log"_s).right(2000)));
    }
    void cleanupTestCase() { m_world.stop(); }
    void cleanup() {
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << m_world.diagnostics();
            for (const QString &window : {u"callsWindow"_s, u"main"_s})
                qWarning().noquote() << u"--- %1\n"_s.arg(window) + m_world.screenText(window);
        }
        m_steps.endCallsShown();
    }

    void messageDuringACall() {
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.click(u"chatPanelButton"_s, u"callsWindow"_s); }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY2(eventually([&] { return m_world.shown(u"sendingTextArea"_s); }), qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.typeInto(u"sendingTextArea"_s, Sent));
        QVERIFY2(eventually([&] { return m_world.text(u"sendingTextArea"_s) == Sent; }, 10000), qPrintable(m_world.text(u"sendingTextArea"_s)));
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

    void ephemeralMessageExpiresOnScreen() {
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.click(u"chatPanelButton"_s, u"callsWindow"_s); }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY2(eventually([&] { return m_world.shown(u"sendingTextArea"_s); }), qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.typeInto(u"sendingTextArea"_s, AskEphemeral));
        QVERIFY2(eventually([&] { return m_world.text(u"sendingTextArea"_s) == AskEphemeral; }, 10000),
                 qPrintable(m_world.text(u"sendingTextArea"_s)));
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
