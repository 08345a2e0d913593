// The call test's life-cycle and signalling cases: state paths, lookups, early updates, headers,
// offers in ACKs, challenges, glare and the core's stop; its other cases are in tst_CallMedia.cpp,
// tst_CallLogs.cpp and tst_CallTransfer.cpp.
#include "tst_Call.h"

namespace {
// A callee written by hand on the simulated network: answers an INVITE with 200 at once and a
// BYE with 200, keeps its 200 to send it again, and counts what it got.
class HandWrittenCallee : public SimulatedNetwork::Endpoint {
public:
    // Plays the whole far end of a call: the returned messages are its answers to the request.
    std::vector<SipMessage> handle(const SipMessage &request, int64_t) override {
        // Noted before any answer is chosen, so an ACK, which gets none, still appears in the
        // list.
        methods << QString::fromStdString(request.method());
        // Via, From, Call-ID and CSeq are copied back so the client can match the response to its
        // request. The To tag is fixed, so all responses belong to one dialog.
        const std::string echoed = "Via: " + request.header("Via") + "\r\nFrom: " + request.header("From") +
                                   "\r\nTo: <sip:carol@sip.example.org>;tag=c4r01\r\nCall-ID: " + request.callId() +
                                   "\r\nCSeq: " + request.header("CSeq") + "\r\n";
        if (request.method() == "INVITE") {
            // Kept in ok, so a test can later send the very same message again, as a callee does
            // when no ACK arrives.
            ok = SipMessage::parse("SIP/2.0 200 OK\r\n" + echoed +
                                   "Contact: <sip:carol@198.51.100.9>\r\nContent-Type: application/sdp\r\n\r\n"
                                   "v=0\r\no=- 1 1 IN IP4 198.51.100.9\r\ns=-\r\nc=IN IP4 198.51.100.9\r\nt=0 0\r\n"
                                   "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n");
            return {*ok};
        }
        if (request.method() == "BYE")
            return {*SipMessage::parse("SIP/2.0 200 OK\r\n" + echoed + "\r\n")};
        // An ACK is never answered in SIP, so returning nothing is the right reply to it.
        return {};
    }
    // Empty until the first INVITE has come; a test may resend it only after that.
    std::optional<SipMessage> ok;
    QStringList methods;
};

// A peer written by hand that refuses the first re-INVITE of the client with 491 (its own
// crossed it) and accepts the next one; it notes when each came. As callee it answers at once.
class GlaringPeer : public SimulatedNetwork::Endpoint {
public:
    // The To tag decides the role of an INVITE. The first one of a call has none yet, because this
    // peer gives the tag in its answer; a later one carries it.
    std::vector<SipMessage> handle(const SipMessage &request, int64_t nowMs) override {
        const std::string method = request.method();
        std::string to = request.header("To");
        // A tag is added only where none is present, as a request inside the dialog already brings
        // it. The same value stands in the From header when this peer is the caller, so it keeps
        // one identity in both directions.
        if (to.find(";tag=") == std::string::npos)
            to += ";tag=g1n4";
        const std::string echoed = "Via: " + request.header("Via") + "\r\nFrom: " + request.header("From") +
                                   "\r\nTo: " + to + "\r\nCall-ID: " + request.callId() + "\r\nCSeq: " +
                                   request.header("CSeq") + "\r\n";
        const std::string sdp = "v=0\r\no=- 1 1 IN IP4 198.51.100.7\r\ns=-\r\nc=IN IP4 198.51.100.7\r\nt=0 0\r\n"
                                "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
        // Looks at the request's own header and not at the local copy, which has a tag in every
        // case by now and would make the first INVITE look like a re-INVITE.
        if (method == "INVITE" && request.header("To").find(";tag=") != std::string::npos) {
            // Stored for the refused and the accepted re-INVITE alike, so the difference of the
            // first two entries is the client's wait.
            reInviteTimes.push_back(nowMs);
            // The time was appended just above, so a size of 1 means this is the first re-INVITE.
            if (reInviteTimes.size() == 1)
                return {*SipMessage::parse("SIP/2.0 491 Request Pending\r\n" + echoed + "\r\n")};
            // The direction line is added after the m= line and so applies to the audio stream:
            // the peer only receives, which is how it accepts a hold.
            return {*SipMessage::parse("SIP/2.0 200 OK\r\n" + echoed +
                                       "Contact: <sip:gina@198.51.100.7>\r\nContent-Type: application/sdp\r\n\r\n" +
                                       sdp + "a=recvonly\r\n")};
        }
        // The first INVITE gets the description without a direction line, which in SDP means
        // sending and receiving.
        if (method == "INVITE")
            return {*SipMessage::parse("SIP/2.0 200 OK\r\n" + echoed +
                                       "Contact: <sip:gina@198.51.100.7>\r\nContent-Type: application/sdp\r\n\r\n" +
                                       sdp)};
        if (method == "BYE")
            return {*SipMessage::parse("SIP/2.0 200 OK\r\n" + echoed + "\r\n")};
        return {};
    }
    // When this peer is the caller, the client's 200 is read from here, because the ACK must
    // repeat the tag in its To header.
    void handleResponse(const SipMessage &response, int64_t) override { answers.push_back(response); }
    std::vector<int64_t> reInviteTimes;
    std::vector<SipMessage> answers;
};

// A caller written by hand: keeps the client's answers to its requests.
class HandWrittenCaller : public SimulatedNetwork::Endpoint {
public:
    // Requests from the client, a BYE for example, stay unanswered; the test using this caller
    // looks only at the client's responses.
    std::vector<SipMessage> handle(const SipMessage &, int64_t) override { return {}; }
    void handleResponse(const SipMessage &response, int64_t) override { answers.push_back(response); }
    std::vector<SipMessage> answers;
};
} // namespace

// Each row gives the direction, how the party treats an INVITE, its refusal code, the actions to
// play in order, and then what must result: the states, the reason, the protocol code and the
// status in the log. The states are Call::State values as integers. Values are taken by position,
// so they must follow the order of the columns.
void TestCall::statePaths_data() {
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<int>("onInvite");
    QTest::addColumn<int>("refuseCode");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("logStatus");

    // The column holds an int, so the enumerators are converted here once. Incoming rows put 0
    // there.
    const int ring = int(OnInvite::Ring), answer = int(OnInvite::Answer), refuse = int(OnInvite::Refuse);
    // Outgoing.
    QTest::newRow("answered, hung up here") << false << answer << 0 << QStringList{"terminate"}
                                            << QList<int>{3, 4, 5, 7, 8, 14, 19} << 0 << 0 << 0;
    // The states equal those of the row before: which side hangs up an answered call makes no
    // difference to the path or the outcome.
    QTest::newRow("answered, hung up there") << false << answer << 0 << QStringList{"remoteHangUp"}
                                             << QList<int>{3, 4, 5, 7, 8, 14, 19} << 0 << 0 << 0;
    // Ending before an answer skips 7 and 8, and the log gets status 1 where an answered call gets
    // 0.
    QTest::newRow("cancelled while ringing") << false << ring << 0 << QStringList{"terminate"}
                                             << QList<int>{3, 4, 5, 14, 19} << 0 << 0 << 1;
    // Early media puts 6 where plain ringing has 5; from the answer on the path is the same.
    QTest::newRow("early media, then answered") << false << int(OnInvite::EarlyMedia) << 0
                                                << QStringList{"remoteAnswer", "terminate"}
                                                << QList<int>{3, 4, 6, 7, 8, 14, 19} << 0 << 0 << 0;
    // In the rows with a refusing party the call ends through 13 and not 14. The code picks the
    // reason: 486 gives 6, 603 gives 3, 404 gives 4 and 480 gives 16. Only 603 is logged with
    // status 3, the others with 1.
    QTest::newRow("busy") << false << refuse << 486 << QStringList{} << QList<int>{3, 4, 5, 13, 19} << 6 << 486 << 1;
    QTest::newRow("declined") << false << refuse << 603 << QStringList{} << QList<int>{3, 4, 5, 13, 19} << 3 << 603 << 3;
    QTest::newRow("not found") << false << refuse << 404 << QStringList{} << QList<int>{3, 4, 5, 13, 19} << 4 << 404 << 1;
    QTest::newRow("unavailable") << false << refuse << 480 << QStringList{} << QList<int>{3, 4, 5, 13, 19} << 16 << 480
                                 << 1;
    // Refusing after a while must look the same as refusing at once, so the expected values are
    // those of the busy row.
    QTest::newRow("refused later by the party") << false << ring << 0 << QStringList{"remoteRefuse486"}
                                                << QList<int>{3, 4, 5, 13, 19} << 6 << 486 << 1;
    // No provisional answer comes, so 5 is missing. The 33 s exceed the INVITE transaction's limit
    // of 64 * 500 ms = 32 s, and the client reports 408 although the party sent nothing.
    QTest::newRow("no response") << false << int(OnInvite::Silent) << 0 << QStringList{"wait33s"}
                                 << QList<int>{3, 4, 13, 19} << 1 << 408 << 1;
    // Pausing and resuming each pass through a state that waits for the far end, 9 before 10 and
    // 11 before 8.
    QTest::newRow("pause and resume") << false << answer << 0 << QStringList{"pause", "resume", "terminate"}
                                      << QList<int>{3, 4, 5, 7, 8, 9, 10, 11, 8, 14, 19} << 0 << 0 << 0;
    // A hold by the far end takes its own states, 15 and 16, so it can be told from a pause made
    // on this side.
    QTest::newRow("held by the remote party") << false << answer << 0
                                              << QStringList{"remoteHold", "remoteResume", "terminate"}
                                              << QList<int>{3, 4, 5, 7, 8, 15, 16, 8, 14, 19} << 0 << 0 << 0;
    QTest::newRow("update") << false << answer << 0 << QStringList{"update", "terminate"}
                            << QList<int>{3, 4, 5, 7, 8, 18, 8, 14, 19} << 0 << 0 << 0;
    // An early update is a detour: 21 while it waits, then back to the state it started from, here
    // 5.
    QTest::newRow("early update while ringing") << false << ring << 0 << QStringList{"update", "terminate"}
                                                << QList<int>{3, 4, 5, 21, 5, 14, 19} << 0 << 0 << 1;
    // The same detour from early media has to return to 6, so the earlier state must be remembered
    // and not assumed to be ringing.
    QTest::newRow("early update in early media, then answered")
        << false << int(OnInvite::EarlyMedia) << 0 << QStringList{"update", "remoteAnswer", "terminate"}
        << QList<int>{3, 4, 6, 21, 6, 7, 8, 14, 19} << 0 << 0 << 0;
    // The party's behaviour is changed first, since the answer to the update depends on it. A
    // refused update costs nothing: the call goes on ringing.
    QTest::newRow("early update refused by the party") << false << ring << 0
                                                       << QStringList{"refuseUpdates", "update", "terminate"}
                                                       << QList<int>{3, 4, 5, 21, 5, 14, 19} << 0 << 0 << 1;
    // A 481 says that the dialog is gone, so the call ends without a terminate action, straight
    // from 21 to 14, and keeps 481 as its error.
    QTest::newRow("early update answered 481: the call cancelled")
        << false << ring << 0 << QStringList{"loseUpdates", "update"} << QList<int>{3, 4, 5, 21, 14, 19}
        << int(Reason::Unknown) << 481 << 1;
    // The answer overtakes the waiting update, so the path goes from 21 to 7 without returning to
    // 5.
    QTest::newRow("answered while our early update waits") << false << ring << 0
                                                           << QStringList{"silenceUpdates", "update", "remoteAnswer", "terminate"}
                                                           << QList<int>{3, 4, 5, 21, 7, 8, 14, 19} << 0 << 0 << 0;
    // An update from the far end shows as 20 and also returns to the state before it.
    QTest::newRow("early update by the remote party") << false << ring << 0
                                                      << QStringList{"remoteEarlyUpdate", "remoteAnswer", "terminate"}
                                                      << QList<int>{3, 4, 5, 20, 5, 7, 8, 14, 19} << 0 << 0 << 0;
    // The same 33 s that end the silent call are harmless here, because a ringing response has
    // already come in.
    QTest::newRow("ringing past the transaction time-out, then answered")
        << false << ring << 0 << QStringList{"wait33s", "remoteAnswer", "terminate"}
        << QList<int>{3, 4, 5, 7, 8, 14, 19} << 0 << 0 << 0;
    // Incoming.
    QTest::newRow("incoming accepted") << true << 0 << 0 << QStringList{"accept", "terminate"}
                                       << QList<int>{1, 7, 8, 14, 19} << 0 << 0 << 0;
    QTest::newRow("incoming accepted, caller hangs up") << true << 0 << 0 << QStringList{"accept", "remoteHangUp"}
                                                        << QList<int>{1, 7, 8, 14, 19} << 0 << 0 << 0;
    // Declining ends an incoming call through 14, where an outgoing call that is refused ends
    // through 13.
    QTest::newRow("incoming declined") << true << 0 << 0 << QStringList{"decline"} << QList<int>{1, 14, 19} << 3 << 603
                                       << 3;
    QTest::newRow("incoming declined busy") << true << 0 << 0 << QStringList{"declineBusy"} << QList<int>{1, 14, 19} << 6
                                            << 486 << 3;
    // The 31 s are longer than the core waits by default for an incoming call to be answered. The
    // caller is then refused with 480 and the log shows 2.
    QTest::newRow("incoming not answered") << true << 0 << 0 << QStringList{"wait31s"} << QList<int>{1, 14, 19} << 5
                                           << 480 << 2;
    // A call the caller gives up has neither reason nor code, but is logged with 2 like the one
    // that rang out.
    QTest::newRow("incoming cancelled by the caller") << true << 0 << 0 << QStringList{"remoteCancel"}
                                                      << QList<int>{1, 14, 19} << 0 << 0 << 2;
    // An incoming call can be updated before it is accepted; it returns to 1 and is accepted from
    // there.
    QTest::newRow("incoming early update, then accepted") << true << 0 << 0 << QStringList{"update", "accept", "terminate"}
                                                          << QList<int>{1, 21, 1, 7, 8, 14, 19} << 0 << 0 << 0;
    QTest::newRow("incoming updated by the caller, then accepted")
        << true << 0 << 0 << QStringList{"remoteEarlyUpdate", "accept", "terminate"}
        << QList<int>{1, 20, 1, 7, 8, 14, 19} << 0 << 0 << 0;
    // This row and the next two end the call while 21 is still waiting. The path must not return
    // to 1, and reason, code and log status must equal those of the same ending without an update.
    QTest::newRow("incoming declined while our early update waits")
        << true << 0 << 0 << QStringList{"silenceUpdates", "update", "decline"} << QList<int>{1, 21, 14, 19} << 3 << 603 << 3;
    QTest::newRow("incoming missed while our early update waits")
        << true << 0 << 0 << QStringList{"silenceUpdates", "update", "wait31s"} << QList<int>{1, 21, 14, 19} << 5 << 480 << 2;
    QTest::newRow("incoming cancelled while our early update waits")
        << true << 0 << 0 << QStringList{"silenceUpdates", "update", "remoteCancel"} << QList<int>{1, 21, 14, 19} << 0 << 0
        << 2;
}

// Plays one row: sets up bob, opens the call, runs the actions one after another and compares the
// whole history with the row.
void TestCall::statePaths() {
    QFETCH(bool, incoming);
    QFETCH(int, onInvite);
    QFETCH(int, refuseCode);
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, states);
    QFETCH(int, reason);
    QFETCH(int, code);
    QFETCH(int, logStatus);

    Bench bench;
    Script script;
    script.onInvite = OnInvite(onInvite);
    script.refuseCode = refuseCode;
    auto bob = bench.party("bob", script);
    auto call = incoming ? bench.callFrom(bob) : bench.callTo("bob");
    QVERIFY(call);
    QCOMPARE(call->getDir(), incoming ? Call::Dir::Incoming : Call::Dir::Outgoing);
    // A name that matches no branch does nothing, so a misspelt action shows up only as a wrong
    // list of states.
    for (const QString &action : actions) {
        if (action == "terminate")
            QCOMPARE(call->terminate(), 0);
        else if (action == "remoteHangUp")
            QVERIFY(bob->hangUp());
        else if (action == "remoteAnswer")
            QVERIFY(bob->answer());
        else if (action == "remoteRefuse486")
            QVERIFY(bob->refuse(486));
        else if (action == "wait33s")
            TestControl::advanceClock(bench.core, 33000);
        else if (action == "wait31s")
            TestControl::advanceClock(bench.core, 31000);
        else if (action == "pause")
            QCOMPARE(call->pause(), 0);
        else if (action == "resume")
            QCOMPARE(call->resume(), 0);
        else if (action == "remoteHold")
            QVERIFY(bob->hold());
        else if (action == "remoteResume")
            QVERIFY(bob->resume());
        else if (action == "update")
            QCOMPARE(call->update(bench.core->createCallParams(call)), 0);
        else if (action == "accept")
            QCOMPARE(call->accept(), 0);
        else if (action == "decline")
            QCOMPARE(call->decline(Reason::Declined), 0);
        else if (action == "declineBusy")
            QCOMPARE(call->decline(Reason::Busy), 0);
        else if (action == "remoteCancel")
            QVERIFY(bob->cancel());
        else if (action == "remoteEarlyUpdate")
            QVERIFY(bob->update());
        else if (action == "refuseUpdates" || action == "silenceUpdates" || action == "loseUpdates") {
            // Starts from the current script, so how bob treats an INVITE stays as it was. As the
            // update's result, 488 refuses it, 481 reports the dialog as gone and 0 leaves it
            // unanswered.
            Script changed = bob->script();
            changed.updateResult = action == "refuseUpdates" ? 488 : action == "loseUpdates" ? 481 : 0;
            bob->setScript(changed);
        }
        // Each action is carried through before the next one starts; without this turn two actions
        // could run into each other and change the path.
        bench.core->iterate();
    }
    // Gives the call one more turn to be released, and is the only turn for rows without actions.
    bench.core->iterate();

    // The full list is compared, so a state that is missing, repeated or out of order fails the
    // row.
    QCOMPARE(bench.states(call), states);
    // The call was reported before its first state: a listener attaching then hears them all.
    QCOMPARE(bench.events->createdStates, QList<int>{int(Call::State::Idle)});
    QCOMPARE(int(call->getReason()), reason);
    // A call that ended without an error may have no error info, which counts as code 0.
    QCOMPARE(call->getErrorInfo() ? call->getErrorInfo()->getProtocolCode() : 0, code);
    QCOMPARE(bench.core->getCallsNb(), 0);
    // One call makes one first-call and one last-call report, whatever happened in between.
    QCOMPARE(bench.events->firstCalls, 1);
    QCOMPARE(bench.events->lastCalls, 1);
    // The log reached the history before the end was reported, with the call's outcome.
    QCOMPARE(bench.events->logs.size(), size_t(1));
    // Read from the core and not from the call, so this checks what the history really keeps.
    const auto logs = bench.core->getCallLogs();
    QCOMPARE(logs.size(), size_t(1));
    QCOMPARE(int(logs.front()->getStatus()), logStatus);
    QCOMPARE(logs.front()->getCallId(), call->getCallLog()->getCallId());
    QCOMPARE(int(logs.front()->getDir()), int(call->getDir()));
    QCOMPARE(logs.front()->getRemoteAddress()->asStringUriOnly(), std::string("sip:bob@sip.example.org"));
    QCOMPARE(logs.front()->getLocalAddress()->asStringUriOnly(), std::string("sip:alice@example.org"));
    // Rows with code 0 are left out, because their log need not hold any error info.
    if (code)
        QCOMPARE(logs.front()->getErrorInfo()->getProtocolCode(), code);
    // The caller heard the refusal the reason stands for.
    if (incoming && code)
        QCOMPARE(bob->lastFinalResponse(), code);
}

void TestCall::callListAndLookups() {
    Bench bench;
    bench.answeringParty("bob");
    bench.answeringParty("carol");
    auto first = bench.callTo("bob");
    auto second = bench.callTo("carol");
    QCOMPARE(bench.core->getCallsNb(), 2);
    QCOMPARE(bench.core->getCalls(), (std::list<std::shared_ptr<Call>>{first, second}));
    // The call placed last is the current one, while the list keeps the order of placing.
    QCOMPARE(bench.core->getCurrentCall(), second);
    QCOMPARE(bench.core->getCallByCallid(first->getCallLog()->getCallId()), first);
    // An unknown Call-ID gives null rather than some other call.
    QVERIFY(!bench.core->getCallByCallid("nope"));
    QCOMPARE(bench.core->getCallByRemoteAddress2(Address::parse("sip:carol@sip.example.org")), second);
    // After the current call is paused there is no current call at all; the first one does not
    // move up.
    QCOMPARE(second->pause(), 0);
    bench.core->iterate();
    QVERIFY(!bench.core->getCurrentCall());
    QCOMPARE(bench.events->created.size(), size_t(2));
    // One of the two calls is paused at this point, and it has to end as well.
    QCOMPARE(bench.core->terminateAllCalls(), 0);
    bench.core->iterate();
    QCOMPARE(bench.core->getCallsNb(), 0);
    // Two calls ended, but the report comes once, when no call is left.
    QCOMPARE(bench.events->lastCalls, 1);
}

// One row for each early state an update can start from, as the call must come back to exactly
// that state.
void TestCall::earlyUpdateDialog_data() {
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<int>("earlyState");
    QTest::newRow("outgoing, ringing") << false << int(Call::State::OutgoingRinging);
    QTest::newRow("outgoing, early media") << false << int(Call::State::OutgoingEarlyMedia);
    QTest::newRow("incoming") << true << int(Call::State::IncomingReceived);
}

void TestCall::earlyUpdateDialog() {
    // Catches an UPDATE outside the early dialog (missing tags, other Call-ID), an offer that
    // ignores the new parameters, a state that does not come back, and a remote offer that is
    // not answered or not applied.
    QFETCH(bool, incoming);
    QFETCH(int, earlyState);
    Bench bench;
    Script script;
    script.onInvite = earlyState == int(Call::State::OutgoingEarlyMedia) ? OnInvite::EarlyMedia : OnInvite::Ring;
    auto bob = bench.party("bob", script);
    auto call = incoming ? bench.callFrom(bob) : bench.callTo("bob");
    QVERIFY(call);
    QCOMPARE(int(call->getState()), earlyState);

    auto params = bench.core->createCallParams(call);
    // A direction other than the usual one makes it visible whether the offer was built from these
    // parameters.
    params->setAudioDirection(MediaDirection::SendOnly);
    QCOMPARE(call->update(params), 0);
    QCOMPARE(call->getState(), Call::State::EarlyUpdating);
    // Only one update may wait at a time, and accepting has to wait too, so both return -1. This
    // is checked before iterate(), which brings the answer and ends the waiting.
    QCOMPARE(call->update(params), -1);
    QCOMPARE(call->accept(), -1);
    // Taken while the UPDATE is still the last request that bob received.
    const SipMessage update = bob->requests().back();
    QCOMPARE(update.method(), std::string("UPDATE"));
    QCOMPARE(update.callId(), call->callId());
    QCOMPARE(update.cseqMethod(), std::string("UPDATE"));
    const auto from = Address::parse(update.header("From"));
    const auto to = Address::parse(update.header("To"));
    QVERIFY(from && to);
    QVERIFY(!from->getParam("tag").empty());
    QVERIFY(!to->getParam("tag").empty());
    // Only an outgoing call has an INVITE of ours to compare with. The UPDATE must reuse its From
    // tag and carry a higher CSeq number, otherwise it would not belong to the same dialog.
    if (!incoming) {
        const SipMessage invite = bob->invites().front();
        QCOMPARE(from->getParam("tag"), Address::parse(invite.header("From"))->getParam("tag"));
        QVERIFY(update.cseqNumber() > invite.cseqNumber());
    }
    QCOMPARE(update.header("Content-Type"), std::string("application/sdp"));
    QCOMPARE(Sdp::parse(update.body()).audioDirection, MediaDirection::SendOnly);
    bench.core->iterate();
    QCOMPARE(int(call->getState()), earlyState);
    QVERIFY(bob->heldByClient());
    QCOMPARE(call->getParams()->getAudioDirection(), MediaDirection::SendOnly);
    // Bob's answer mirrors the offer: we only send, so he only receives.
    QCOMPARE(call->getRemoteParams()->getAudioDirection(), MediaDirection::RecvOnly);

    // The remote party's offer in the same early dialog is answered and applied: both hold,
    // so neither sends (RFC 3264 section 6.1).
    QVERIFY(bob->update(MediaDirection::SendOnly));
    bench.core->iterate();
    QCOMPARE(bob->lastUpdateAnswer(), 200);
    const Sdp answer = Sdp::parse(bob->lastUpdateAnswerBody());
    QVERIFY(answer.audio);
    QCOMPARE(answer.audioDirection, MediaDirection::Inactive);
    QCOMPARE(call->getRemoteParams()->getAudioDirection(), MediaDirection::SendOnly);
    // The pointer is checked first because the codec is null until offer and answer have met.
    QVERIFY(call->getCurrentParams()->getUsedAudioPayloadType());
    QCOMPARE(call->getCurrentParams()->getUsedAudioPayloadType()->getMimeType(), std::string("PCMU"));
    QCOMPARE(int(call->getState()), earlyState);
    const QList<int> states = bench.states(call);
    // The last four entries are our update with its return and then bob's update with its return.
    QCOMPARE(states.mid(states.size() - 4), (QList<int>{21, earlyState, 20, earlyState}));

    // Once answered the dialog is no longer early. Accepting answers the latest offer, not the
    // INVITE's.
    if (incoming)
        QCOMPARE(call->acceptWithParams(bench.core->createCallParams(call)), 0);
    else
        QVERIFY(bob->answer());
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    // The INVITE came before bob's update, so SendOnly here shows that his later offer was the one
    // answered.
    if (incoming)
        QCOMPARE(call->getRemoteParams()->getAudioDirection(), MediaDirection::SendOnly);
    QVERIFY(!bob->update());
}

// Covers three early updates that fail: one with no dialog yet, one crossing ours, and one that is
// never answered.
void TestCall::earlyUpdateGlareAndTimeOut() {
    Bench bench;
    // Raised so that the core's own limit for incoming calls does not strike first. In the state
    // table 31 s already end such a call, and this test waits 33 s.
    bench.core->setIncTimeout(120);
    Script script;
    script.onInvite = OnInvite::Silent;
    auto bob = bench.party("bob", script);
    // No provisional answer yet: no early dialog to update in.
    auto silent = bench.callTo("bob");
    QCOMPARE(silent->getState(), Call::State::OutgoingProgress);
    // The same null parameters are accepted further down, so the refusal comes from the missing
    // dialog and not from the argument.
    QCOMPARE(silent->update(nullptr), -1);
    silent->terminate();
    bench.core->iterate();

    script.onInvite = OnInvite::Ring;
    script.updateResult = 0; // the party never answers our UPDATE
    // Takes effect for the call bob places next; the silent call has been ended by now.
    bob->setScript(script);
    auto call = bench.callFrom(bob);
    QVERIFY(call);
    QCOMPARE(call->update(nullptr), 0);
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::EarlyUpdating);

    // Both sides offer at once: the party's offer is turned away with 491 and ours still waits.
    QVERIFY(bob->update());
    bench.core->iterate();
    QCOMPARE(bob->lastUpdateAnswer(), 491);
    QCOMPARE(call->getState(), Call::State::EarlyUpdating);
    // An offer turned away with 491 must leave no trace in the states.
    QVERIFY(!bench.states(call).contains(int(Call::State::EarlyUpdatedByRemote)));

    // Our UPDATE times out: the early dialog is lost (RFC 3261 section 12.2.1.2), the caller's
    // INVITE is refused and the call ends with the time-out as its error.
    bench.advance(33000);
    QCOMPARE(bench.states(call), (QList<int>{1, 21, 14, 19}));
    // Two codes are in play: the caller hears 480 for his INVITE, while our side keeps 408, the
    // time-out of our own UPDATE.
    QCOMPARE(bob->lastFinalResponse(), 480);
    QVERIFY(call->getErrorInfo());
    QCOMPARE(call->getErrorInfo()->getProtocolCode(), 408);
    // The call has ended, so accepting it is refused with a return value.
    QCOMPARE(call->accept(), -1);
}

// The mask is a set of bits: 8 asks for "id", and 9, which is 8 + 1, for "user;id". Only the row
// with the user part also replaces the name in the From header.
void TestCall::customHeadersAndPrivacyOnInvite_data() {
    QTest::addColumn<bool>("hideWithHeader");
    QTest::addColumn<unsigned int>("privacyMask");
    QTest::addColumn<QString>("privacyHeader");
    QTest::addColumn<bool>("anonymousFrom");
    QTest::newRow("no privacy") << false << 0u << "" << false;
    QTest::newRow("Privacy: id as a custom header") << true << 0u << "id" << false;
    QTest::newRow("user and id privacy") << false << 9u << "user;id" << true;
    QTest::newRow("identity privacy through the mask") << false << 8u << "id" << false;
}

void TestCall::customHeadersAndPrivacyOnInvite() {
    QFETCH(bool, hideWithHeader);
    QFETCH(unsigned int, privacyMask);
    QFETCH(QString, privacyHeader);
    QFETCH(bool, anonymousFrom);

    Bench bench;
    auto bob = bench.party("bob");
    // Null stands for a call that does not exist yet.
    auto params = bench.core->createCallParams(nullptr);
    // Another view of the same object, so what the C functions set goes out with params in the
    // INVITE below.
    TavrelCallParams *cParams = toC(params.get());
    tavrel_call_params_add_custom_header(cParams, "X-Account", "42");
    if (hideWithHeader)
        tavrel_call_params_add_custom_header(cParams, "Privacy", "id");
    // The row without a mask leaves the setting alone, so it also shows what is sent by default.
    if (privacyMask)
        tavrel_call_params_set_privacy(cParams, privacyMask);
    // Stored as "X-Account" and found as "x-account": the lookup ignores case, as SIP header names
    // do.
    QCOMPARE(QString::fromUtf8(tavrel_call_params_get_custom_header(cParams, "x-account")), QString("42"));
    QVERIFY(bench.callTo("bob", params));

    const auto invites = bob->invites();
    QCOMPARE(invites.size(), size_t(1));
    const SipMessage &invite = invites.front();
    QCOMPARE(invite.header("X-Account"), std::string("42"));
    QCOMPARE(QString::fromStdString(invite.header("Privacy")), privacyHeader);
    // Counting as well as comparing makes a doubled Privacy header fail, even if its first value
    // is right.
    QCOMPARE(invite.headers("Privacy").size(), privacyHeader.isEmpty() ? size_t(0) : size_t(1));
    const auto from = Address::parse(invite.header("From"));
    QCOMPARE(from->getUsername(), std::string(anonymousFrom ? "anonymous" : "alice"));
}

// A line break in a value would begin a header line of its own in the message, and a header name
// may not contain a space. Both entries are dropped without an error, so one of the three is left.
void TestCall::headerInjectionRefused() {
    auto params = CallParams::create();
    params->addCustomHeader("X-Note", "hello\r\nP-Asserted-Identity: <sip:boss@example.org>");
    params->addCustomHeader("Bad Name", "x");
    params->addCustomHeader("X-Fine", "ok");
    QCOMPARE(params->getCustomHeaders().size(), size_t(1));
    QCOMPARE(params->getCustomHeader("X-Fine"), std::string("ok"));
}

// Headers the caller sent must be readable from the remote parameters, through the C++ and the C
// interface, whatever the case of the name.
void TestCall::remoteHeadersOfIncomingInvite() {
    Bench bench;
    auto bob = bench.party("bob");
    auto call = bench.callFrom(bob, {{"P-Asserted-Identity", "<sip:+4930123456@pbx>"}, {"Remote-Party-ID", "<sip:77@pbx>"}});
    QVERIFY(call);
    QCOMPARE(call->getState(), Call::State::IncomingReceived);
    QCOMPARE(call->getRemoteParams()->getCustomHeader("P-Asserted-Identity"), std::string("<sip:+4930123456@pbx>"));
    QCOMPARE(call->getRemoteParams()->getCustomHeader("remote-party-id"), std::string("<sip:77@pbx>"));
    QCOMPARE(QString::fromUtf8(tavrel_call_params_get_custom_header(tavrel_call_get_remote_params(toC(call.get())),
                                                                    "P-Asserted-Identity")),
             QString("<sip:+4930123456@pbx>"));
    // The To address names our own side and the remote address the caller. The latter stays bob's
    // although the asserted identity names a phone number.
    QCOMPARE(call->getToAddress()->getUsername(), std::string("alice"));
    QCOMPARE(call->getRemoteAddress()->asStringUriOnly(), std::string("sip:bob@sip.example.org"));
    // Asking for the C handle twice gives the same pointer, so C callers may compare handles.
    QCOMPARE(tavrel_call_get_core(toC(call.get())), toC(bench.core.get()));
    QCOMPARE(QString::fromUtf8(tavrel_call_log_get_call_id(tavrel_call_get_call_log(toC(call.get())))),
             QString::fromStdString(call->getCallLog()->getCallId()));
}

// The callee sends its 200 again when our ACK got lost: each copy is acknowledged, while the
// call runs and after we hung up, and the call is hung up once.
void TestCall::answerRetransmittedToEndedCall() {
    Bench bench;
    auto carol = std::make_shared<HandWrittenCallee>();
    // The endpoint is registered under the name that callTo() dials, and must be there before the
    // call is placed.
    const auto network = TestControl::network(bench.core);
    network->addEndpoint("carol", carol);
    auto call = bench.callTo("carol");
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QCOMPARE(carol->methods, QStringList({"INVITE", "ACK"}));
    // Sends the stored 200 unchanged. With the same tags and CSeq it is a repeat of the first
    // answer, not an answer to something new.
    const auto resend = [&] {
        network->sendToClient(carol, {0, carol->ok, {}, 0});
        bench.core->iterate();
    };
    resend();
    QCOMPARE(carol->methods, QStringList({"INVITE", "ACK", "ACK"}));
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QCOMPARE(call->terminate(), 0);
    resend(); // reaches the call before it is released
    // The end of the list shows the repeat being acknowledged after the BYE, and no second BYE
    // following it.
    QCOMPARE(carol->methods, QStringList({"INVITE", "ACK", "ACK", "BYE", "ACK"}));
    // A repeated 200 must not connect the call a second time.
    QCOMPARE(bench.states(call).count(int(Call::State::Connected)), 1);
}

// An INVITE without an offer: our 2xx offers and the caller's ACK answers (RFC 3264 section
// 5); the codec in use comes from that ACK.
void TestCall::offerlessInviteAnsweredInAck() {
    Bench bench;
    auto dave = std::make_shared<HandWrittenCaller>();
    const auto network = TestControl::network(bench.core);
    network->addEndpoint("dave", dave);
    // The INVITE and the later ACK share these lines: the same From tag and Call-ID tie the ACK to
    // the call.
    const std::string common = "Via: SIP/2.0/UDP 198.51.100.20;branch=z9hG4bKoffless1\r\n"
                               "From: <sip:dave@sip.example.org>;tag=d4v3\r\n"
                               "Call-ID: offerless-1@198.51.100.20\r\n";
    // There is no body, so the caller makes no offer and the client has to.
    network->sendToClient(dave, {0,
                                 SipMessage::parse("INVITE sip:alice@example.org SIP/2.0\r\n" + common +
                                                   "Max-Forwards: 70\r\nTo: <sip:alice@example.org>\r\n"
                                                   "CSeq: 1 INVITE\r\nContact: <sip:dave@198.51.100.20>\r\n"
                                                   "Content-Length: 0\r\n\r\n"),
                                 {},
                                 0});
    bench.core->iterate();
    // The call came from a message written by hand, so it has to be found by the Call-ID chosen
    // above.
    const auto call = bench.core->getCallByCallid("offerless-1@198.51.100.20");
    QVERIFY(call);
    QCOMPARE(call->getState(), Call::State::IncomingReceived);
    QCOMPARE(call->accept(), 0);
    QVERIFY(!dave->answers.empty());
    // Copied because its To header, with the tag the client added, is needed for the ACK.
    const SipMessage ok = dave->answers.back();
    QCOMPARE(ok.statusCode(), 200);
    QVERIFY(ok.body().find("m=audio ") != std::string::npos); // our offer
    // Our offer is out but unanswered, so no codec has been agreed yet.
    QVERIFY(!call->getCurrentParams()->getUsedAudioPayloadType());
    // Carries the answer to our offer with PCMU as the only codec. The CSeq number stays 1, as an
    // ACK takes the number of its INVITE.
    network->sendToClient(dave, {0,
                                 SipMessage::parse("ACK sip:alice@192.0.2.10:5061 SIP/2.0\r\n" + common +
                                                   "To: " + ok.header("To") +
                                                   "\r\nCSeq: 1 ACK\r\nContent-Type: application/sdp\r\n\r\n"
                                                   "v=0\r\no=- 2 2 IN IP4 198.51.100.20\r\ns=-\r\n"
                                                   "c=IN IP4 198.51.100.20\r\nt=0 0\r\nm=audio 4002 RTP/AVP 0\r\n"
                                                   "a=rtpmap:0 PCMU/8000\r\n"),
                                 {},
                                 0});
    bench.core->iterate();
    QVERIFY(call->getCurrentParams()->getUsedAudioPayloadType());
    QCOMPARE(call->getCurrentParams()->getUsedAudioPayloadType()->getMimeType(), std::string("PCMU"));
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
}

// In each case the core returns null instead of a call that fails later: without an address,
// without a network and after stop().
void TestCall::placingRefused() {
    Bench bench;
    QVERIFY(!bench.core->inviteAddressWithParams(nullptr, nullptr));
    TestControl::setNetworkReachable(bench.core, false);
    bench.core->iterate();
    QVERIFY(!bench.core->inviteAddress(Address::parse("sip:bob@sip.example.org")));
    // The network is restored first, so that the last refusal can only come from the stopped core.
    TestControl::setNetworkReachable(bench.core, true);
    bench.core->iterate();
    bench.core->stop();
    bench.core->iterate();
    QVERIFY(!bench.core->inviteAddress(Address::parse("sip:bob@sip.example.org")));
    QCOMPARE(bench.core->getCallsNb(), 0);
}

// The 401 and 407 rows differ in the header that must carry the credentials; the row with a user
// id checks that it replaces the account's name in them.
void TestCall::inviteChallenge_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userid");
    QTest::addColumn<bool>("connected");
    QTest::newRow("401 answered") << 401 << "pw" << "" << true;
    QTest::newRow("407 answered") << 407 << "pw" << "" << true;
    QTest::newRow("407 with auth user id") << 407 << "pw" << "auth-77" << true;
    // The party expects "pw", so these credentials are refused and the call has to end instead of
    // trying again.
    QTest::newRow("wrong password fails once") << 407 << "nope" << "" << false;
}

void TestCall::inviteChallenge() {
    // A challenged INVITE used to end the call; now it goes again with credentials, once.
    QFETCH(int, code);
    QFETCH(QString, password);
    QFETCH(QString, userid);
    QFETCH(bool, connected);
    Bench bench;
    // Stored before the call is placed, so the core can answer the challenge on its own.
    bench.core->addAuthInfo(AuthInfo::create("alice", userid.toStdString(), password.toStdString(), "", "", "example.org"));
    Script script;
    script.onInvite = OnInvite::Answer;
    script.challengeCode = code;
    // Without a separate user id in the row, the party expects the account's name.
    script.challengeUser = userid.isEmpty() ? "alice" : userid.toStdString();
    script.challengePassword = "pw";
    auto bob = bench.party("bob", script);
    auto call = bench.callTo("bob");
    // Enough turns for the challenge, the second INVITE and its answer. They also leave room for a
    // third INVITE, which the count below would catch.
    for (int i = 0; i < 4; ++i)
        bench.core->iterate();
    const auto invites = bob->invites();
    QCOMPARE(invites.size(), size_t(2));
    QCOMPARE(invites[1].callId(), invites[0].callId());
    // The second try keeps the Call-ID and raises the CSeq number by one: a new request belonging
    // to the same call.
    QCOMPARE(invites[1].cseqNumber(), invites[0].cseqNumber() + 1);
    QVERIFY(!invites[1].header(code == 407 ? "Proxy-Authorization" : "Authorization").empty());
    if (connected) {
        QCOMPARE(call->getState(), Call::State::StreamsRunning);
    } else {
        // The call ends with the code of the challenge as its error, 407 in the row with the wrong
        // password.
        QCOMPARE(bench.states(call).back(), int(Call::State::Released));
        QCOMPARE(call->getErrorInfo()->getProtocolCode(), code);
    }
}

void TestCall::stopEndsLiveCalls_data() {
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<int>("onInvite");
    QTest::addColumn<QString>("farEndSaw");
    QTest::newRow("answered call: BYE") << false << int(OnInvite::Answer) << "BYE";
    QTest::newRow("ringing call: CANCEL") << false << int(OnInvite::Ring) << "CANCEL";
    // Nothing is expected among bob's requests here: he is the caller, so he learns of the end
    // through a response to his INVITE.
    QTest::newRow("unanswered incoming call: refused") << true << int(OnInvite::Ring) << "";
}

// stop() must not leave calls up on the network: each ends (End, then Released) and the far
// end hears of it.
void TestCall::stopEndsLiveCalls() {
    QFETCH(bool, incoming);
    QFETCH(int, onInvite);
    QFETCH(QString, farEndSaw);
    Bench bench;
    Script script;
    script.onInvite = OnInvite(onInvite);
    auto bob = bench.party("bob", script);
    auto call = incoming ? bench.callFrom(bob) : bench.callTo("bob");
    QVERIFY(call);
    bench.core->iterate();
    // Makes sure there is a live call to end; otherwise the checks after stop() would prove
    // nothing.
    QVERIFY(!call->isEnded());
    bench.core->stop();
    // The core is still iterated after stop(), so the closing messages go out and the calls reach
    // their last state.
    bench.core->iterate();
    bench.core->iterate();
    const auto states = bench.states(call);
    QVERIFY(states.contains(int(Call::State::End)));
    QCOMPARE(states.last(), int(Call::State::Released));
    QVERIFY(bench.core->getCalls().empty());
    // Bob as callee sees a closing request; as caller he sees a final response, where 400 and
    // above means refused.
    if (!farEndSaw.isEmpty())
        QCOMPARE(QString::fromStdString(bob->requests().back().method()), farEndSaw);
    else
        QVERIFY(bob->lastFinalResponse() >= 400);
}

// A re-INVITE of the far end that crosses our own unanswered one is refused with 491, and
// our call stays as it was.
void TestCall::reInviteGlareRefused() {
    Bench bench;
    Script script;
    script.onInvite = OnInvite::Answer;
    // Bob leaves our re-INVITE open, so the call stays in Pausing and his own hold is bound to
    // cross it.
    script.answerReInvites = false;
    auto bob = bench.party("bob", script);
    auto call = bench.callTo("bob");
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QCOMPARE(call->pause(), 0);
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::Pausing);
    QVERIFY(bob->hold());
    bench.core->iterate();
    QCOMPARE(bob->lastReInviteAnswer(), 491);
    QCOMPARE(call->getState(), Call::State::Pausing);
    // The refused hold must not show in the states, not even for a moment.
    QVERIFY(!bench.states(call).contains(int(Call::State::PausedByRemote)));
}

// Whoever places a call chooses its Call-ID, so the direction alone decides which range of waiting
// applies.
void TestCall::holdRefusedWith491RetriedOnce_data() {
    QTest::addColumn<bool>("incoming");
    QTest::newRow("our call: we own the Call-ID") << false;
    QTest::newRow("their call") << true;
}

// A hold refused with 491 goes once more after a random wait (RFC 3261 section 14.1): 2.1 to
// 4 s for the owner of the Call-ID, up to 2 s for the other side. The call shows Pausing until
// the retry is accepted, never the hold refused in between.
void TestCall::holdRefusedWith491RetriedOnce() {
    QFETCH(bool, incoming);
    Bench bench;
    auto gina = std::make_shared<GlaringPeer>();
    TestControl::network(bench.core)->addEndpoint("gina", gina);
    std::shared_ptr<Call> call;
    if (incoming) {
        // The tag is the one GlaringPeer puts into its answers, so its responses to our re-INVITEs
        // fit the dialog opened here.
        const std::string common = "Via: SIP/2.0/UDP 198.51.100.7;branch=z9hG4bKglare1\r\n"
                                   "From: <sip:gina@sip.example.org>;tag=g1n4\r\n"
                                   "Call-ID: glare-1@198.51.100.7\r\n";
        const auto network = TestControl::network(bench.core);
        network->sendToClient(gina, {0,
                                     SipMessage::parse("INVITE sip:alice@example.org SIP/2.0\r\n" + common +
                                                       "Max-Forwards: 70\r\nTo: <sip:alice@example.org>\r\n"
                                                       "CSeq: 1 INVITE\r\nContact: <sip:gina@198.51.100.7>\r\n"
                                                       "Content-Length: 0\r\n\r\n"),
                                     {},
                                     0});
        bench.core->iterate();
        call = bench.core->getCallByCallid("glare-1@198.51.100.7");
        QVERIFY(call);
        QCOMPARE(call->accept(), 0);
        QVERIFY(!gina->answers.empty());
        const SipMessage ok = gina->answers.back();
        // The INVITE had no offer, so this ACK has to bring the peer's media description. Its To
        // header is copied from the 200, because the client's tag is in it.
        network->sendToClient(gina, {0,
                                     SipMessage::parse("ACK sip:alice@192.0.2.10:5061 SIP/2.0\r\n" + common +
                                                       "To: " + ok.header("To") +
                                                       "\r\nCSeq: 1 ACK\r\nContent-Type: application/sdp\r\n\r\n"
                                                       "v=0\r\no=- 1 1 IN IP4 198.51.100.7\r\ns=-\r\nc=IN IP4 "
                                                       "198.51.100.7\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n"),
                                     {},
                                     0});
        bench.core->iterate();
    } else {
        call = bench.callTo("gina");
    }
    QVERIFY(call);
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QCOMPARE(call->pause(), 0);
    bench.core->iterate();
    // The other side's wait may be none at all (one time in 201): its retry then goes in the
    // same turn as the refusal.
    const size_t sentInTheFirstTurn = gina->reInviteTimes.size();
    QVERIFY2(sentInTheFirstTurn == 1 || (incoming && sentInTheFirstTurn == 2),
             qPrintable(QString::number(sentInTheFirstTurn)));
    QCOMPARE(call->getState(), Call::State::Pausing);
    // Steps of 10 ms keep the moment of the retry precise. The limit of 5000 ms lies above the
    // longest allowed wait of 4000, so a retry that never comes ends the loop and fails the count.
    for (int waited = 0; gina->reInviteTimes.size() < 2 && waited <= 5000; waited += 10)
        bench.advance(10);
    QCOMPARE(gina->reInviteTimes.size(), size_t(2));
    // Measured from the times the peer noted, not from the loop's counter, which starts only after
    // the first turn.
    const int64_t wait = gina->reInviteTimes[1] - gina->reInviteTimes[0];
    if (incoming)
        QVERIFY2(wait >= 0 && wait <= 2000, qPrintable(QString::number(wait)));
    else
        QVERIFY2(wait >= 2100 && wait <= 4000, qPrintable(QString::number(wait)));
    bench.advance(10); // the answer to the retry
    QCOMPARE(call->getState(), Call::State::Paused);
    // From the first Pausing on there must be exactly two entries. A return to the running state
    // after the 491, or a second Pausing for the retry, would add to them.
    const auto states = bench.states(call);
    QCOMPARE(states.mid(states.indexOf(int(Call::State::Pausing))),
             QList<int>({int(Call::State::Pausing), int(Call::State::Paused)}));
    // Once only: a later hold refused again is reported as refused.
    bench.advance(5000);
    QCOMPARE(gina->reInviteTimes.size(), size_t(2));
}

QTEST_GUILESS_MAIN(TestCall)
