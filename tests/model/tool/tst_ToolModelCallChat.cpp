// The conversation of a call as the call window asks for it (lookupCurrentCallChat, then
// createCurrentCallChat) over the real core owner in the application's SDK thread and its
// simulated parties: a one-to-one call's room is found once made; a conference call's is the
// conference's own room, never searched for nor made when the conference has none.
#include "app/App.h"
#include "model/call/CallModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Call.h"
#include "sdk/ChatRoom.h"
#include "sdk/Conference.h"
#include "sdk/TestControl.h"
#include "sdk/conference/FocusSession.h"
#include "tests/core/conference/FocusDocuments.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/Utils.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace FocusDocuments;

// Plays both sides of a call in one process: the user's core places it and a scripted party
// answers. Each test waits for the streams to run, then asks ToolModel for the call's room inside
// inSdk and checks the result from the test thread. The cases share one core from initTestCase to
// cleanupTestCase, so rooms made by one case may still be there in the next.
class TestToolModelCallChat : public QObject, private CoreModelFixture {
    Q_OBJECT

    // A call to the user, answered at once; SDK thread.
    std::shared_ptr<tavrel::Call> answeredCall(const std::string &user) {
        // The script has to be set before the invite, because it decides how the party reacts to
        // it. The call is returned without waiting for the answer, so callers poll its state.
        auto party = tavrel::TestControl::party(m_core, user, "example.org");
        tavrel::SimulatedCallParty::Script script;
        script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
        party->setScript(script);
        return m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.org", false));
    }
    int roomCount() {
        // The cast to int lets QCOMPARE set the count against plain int sums, as it needs both
        // sides to be of one type.
        return inSdk([&] { return int(m_core->getChatRooms().size()); });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurucallchat"_s, "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                                                  "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                                                  "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanupTestCase() { stopCoreModel(); }
    // Runs after every test function and data row, even when a failed check returned early, so no
    // call reaches the next case.
    void cleanup() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
    }

    void oneToOneCall() {
        auto call = inSdk([&] { return answeredCall("bob"); });
        QVERIFY(call);
        QTRY_COMPARE(inSdk([&] { return call->getState(); }), tavrel::Call::State::StreamsRunning);
        // One inSdk block holds all three steps, so the model is made, used and released in the
        // SDK thread.
        const auto [found, made, foundAgain] = inSdk([&] {
            const auto model = Utils::makeQObject_ptr<CallModel>(call);
            const auto before = ToolModel::lookupCurrentCallChat(model);
            const auto room = ToolModel::createCurrentCallChat(model);
            return std::make_tuple(before, room, ToolModel::lookupCurrentCallChat(model));
        });
        // Holds only while no earlier case has made a room with bob.
        QVERIFY(!found);
        QVERIFY(made);
        QCOMPARE(foundAgain, made);
        QVERIFY(made->hasCapability(int(tavrel::ChatRoom::Capabilities::OneToOne)));
    }

    void conferenceCall_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("the focus names a room") << true;
        QTest::newRow("the focus names none") << false;
    }
    void conferenceCall() {
        QFETCH(bool, named);
        auto call = inSdk([&] { return answeredCall("conf-1"); });
        QVERIFY(call);
        QTRY_COMPARE(inSdk([&] { return call->getState(); }), tavrel::Call::State::StreamsRunning);
        const std::string description = named ? chatRoomAt("sip:conf-1-chat@example.org", "Weekly review") : std::string();
        // Taken before the conference exists and compared as a difference, since oneToOneCall may
        // have left its room: with 1 room before, the named row expects 2 and the other 1.
        const int before = roomCount();
        std::shared_ptr<tavrel::Conference> conference;
        std::shared_ptr<tavrel::ChatRoom> found;
        inSdk([&] {
            conference = tavrel::Conference::createForFocus(m_core, nullptr,
                                                            tavrel::Address::parse("sip:conf-1@example.org;isfocus"), call);
            // The notification must come before the look-up, as it carries the room's description;
            // an empty one names no room.
            conference->focus()->applyNotification(document(1, "full", person("bob"), description));
            found = ToolModel::lookupCurrentCallChat(Utils::makeQObject_ptr<CallModel>(call));
        });
        // Two nulls also compare equal here, so the next check settles whether a room was due.
        QCOMPARE(found, inSdk([&] { return conference->getChatRoom(); }));
        QCOMPARE(bool(found), named);
        // Joining the focus's room is the only room made; looking up made none.
        QCOMPARE(roomCount(), before + (named ? 1 : 0));
        if (found)
            QCOMPARE(inSdk([&] { return found->getSubject(); }), std::string("Weekly review"));
        inSdk([&] { conference->terminate(); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestToolModelCallChat>(argc, argv);
}

#include "tst_ToolModelCallChat.moc"
