// The call test's transfer cases: blind and attended transfers, a transfer without outcome and
// a merge into a local conference.
#include "tst_Call.h"

// The numbers are Call::State values as the transfer reports them: 3 is OutgoingInit, 4
// OutgoingProgress, 7 Connected and 13 Error. The call to bob ends only when the transfer
// succeeds; after a failure it stays up.
void TestCall::transfer_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("referResult");
    QTest::addColumn<QList<int>>("transferStates");
    QTest::addColumn<bool>("callEnds");
    QTest::newRow("success") << true << 0 << QList<int>{3, 4, 4, 7} << true;
    QTest::newRow("target unknown") << false << 0 << QList<int>{3, 4, 4, 13} << false;
    // A 403 refuses the REFER itself, so no progress is reported between 3 and 13. The 486 of the
    // next row comes from the target after the REFER was accepted, hence the two 4s before the
    // error.
    QTest::newRow("refer refused") << true << 403 << QList<int>{3, 13} << false;
    QTest::newRow("target busy") << true << 486 << QList<int>{3, 4, 4, 13} << false;
}

void TestCall::transfer() {
    QFETCH(bool, targetExists);
    QFETCH(int, referResult);
    QFETCH(QList<int>, transferStates);
    QFETCH(bool, callEnds);

    Bench bench;
    Script script;
    script.onInvite = OnInvite::Answer;
    script.referResult = referResult;
    auto bob = bench.party("bob", script);
    // Leaving carol out of the bench is what makes the target unknown.
    if (targetExists)
        bench.party("carol");
    auto call = bench.callTo("bob");
    QCOMPARE(call->transferTo(Address::parse("sip:carol@sip.example.org")), 0);
    QCOMPARE(call->getTransferState(), Call::State::OutgoingInit);
    bench.core->iterate();
    QCOMPARE(bench.events->transfers[call.get()], transferStates);
    QCOMPARE(bob->referTargets().size(), size_t(1));
    QCOMPARE(call->isEnded(), callEnds);
    QVERIFY(call->transferTo(nullptr) != 0);
}

// A peer that accepts the REFER and never reports its outcome: the transfer fails once RFC
// 6665's Timer N (32 s) has passed, and not before; the call stays up for a new attempt.
void TestCall::transferWithoutOutcomeFails() {
    Bench bench;
    Script script;
    script.onInvite = OnInvite::Answer;
    script.referResult = -1;
    bench.party("bob", script);
    bench.party("carol");
    auto call = bench.callTo("bob");
    QCOMPARE(call->transferTo(Address::parse("sip:carol@sip.example.org")), 0);
    bench.core->iterate();
    QCOMPARE(bench.events->transfers[call.get()], (QList<int>{3, 4, 4}));
    // The two steps fall on either side of the 32 s limit: at 31 s the transfer is still in
    // progress, at 32.5 s it has failed.
    bench.advance(31000);
    QCOMPARE(call->getTransferState(), Call::State::OutgoingProgress);
    bench.advance(1500);
    QCOMPARE(call->getTransferState(), Call::State::Error);
    QCOMPARE(bench.events->transfers[call.get()].back(), int(Call::State::Error));
    QVERIFY(!call->isEnded());
    bench.advance(40000); // reported once
    QCOMPARE(bench.events->transfers[call.get()].count(int(Call::State::Error)), 1);
}

void TestCall::attendedTransferReportsOnBothCalls() {
    Bench bench;
    auto bob = bench.answeringParty("bob");
    bench.answeringParty("carol");
    auto first = bench.callTo("bob");
    first->pause();
    bench.core->iterate();
    auto second = bench.callTo("carol");
    QCOMPARE(first->transferToAnother(second), 0);
    bench.core->iterate();
    QCOMPARE(bench.events->transfers[first.get()].back(), int(Call::State::Connected));
    QCOMPARE(bench.events->transfers[second.get()].back(), int(Call::State::Connected));
    // The address bob is referred to names our call with carol in its Replaces parameter, so his
    // new call takes over that one instead of ringing her a second time.
    QVERIFY(QString::fromStdString(bob->referTargets().front()).contains("Replaces=" +
                                                                         QString::fromStdString(second->callId())));
    // Both of our calls end once the transfer has succeeded, as bob and carol now talk directly.
    QCOMPARE(bench.core->getCallsNb(), 0);
    // A call cannot be transferred to itself; by now it has ended as well.
    QCOMPARE(first->transferToAnother(first), -1);
}

void TestCall::mergeIntoLocalConference() {
    Bench bench;
    bench.answeringParty("bob");
    bench.answeringParty("carol");
    auto first = bench.callTo("bob");
    first->pause();
    bench.core->iterate();
    auto second = bench.callTo("carol");
    auto params = bench.core->createConferenceParams(nullptr);
    params->setSubject("Merged");
    params->setConferenceFactoryAddress(nullptr);
    auto conference = bench.core->createConferenceWithParams(params);
    QVERIFY(conference);
    QCOMPARE(conference->getState(), Conference::State::Created);
    // Remembering how many states the second call had lets the check below see only what joining
    // added: one 8, StreamsRunning, although its state did not change.
    const auto before = bench.states(second).size();
    QCOMPARE(conference->addParticipants({first, second}), 0);
    bench.core->iterate();
    QCOMPARE(first->getState(), Call::State::StreamsRunning); // resumed into the mix
    QCOMPARE(first->getConference(), conference);
    QCOMPARE(second->getConference(), conference);
    // Each call reports a state once it is in the conference: the paused one its resume, the
    // running one its state again.
    QCOMPARE(bench.states(first).mid(bench.states(first).size() - 2), (QList<int>{11, 8}));
    // The flag recorded with the last state must be true, so a listener that reacts to that state
    // already finds the call in its conference.
    QCOMPARE(bench.events->inConference[first.get()].last(), true);
    QCOMPARE(bench.states(second).mid(before), QList<int>{8});
    QCOMPARE(bench.events->inConference[second.get()].last(), true);
    QCOMPARE(conference->getParticipantCount(), 2);
    QVERIFY(conference->getMe()->isAdmin());
    QCOMPARE(conference->getMe()->getAddress()->getUsername(), std::string("alice"));
    QCOMPARE(conference->getSubject(), std::string("Merged"));
    QVERIFY(conference->isIn());
    // Leaving and entering concern only our own place in the mix. Terminating is what ends both
    // member calls, after which the core holds no conference.
    QCOMPARE(conference->leave(), 0);
    QVERIFY(!conference->isIn());
    QCOMPARE(conference->enter(), 0);
    QCOMPARE(conference->terminate(), 0);
    bench.core->iterate();
    QCOMPARE(conference->getState(), Conference::State::Terminated);
    QCOMPARE(bench.core->getCallsNb(), 0);
    // The log keeps the fact that the call was part of a conference after both the call and the
    // conference are gone.
    QVERIFY(bench.core->getCallLogs().front()->wasConference());
    QVERIFY(!bench.core->getConference());
}
