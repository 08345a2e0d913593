// The call test's media cases: DTMF sent and received, telephone events, recording and the
// authentication token.
#include "tst_Call.h"

// Each row sets our two switches and whether the peer offers telephone events, then lists the
// methods in the order the digit must arrive. RFC 2833 falls back to in-band tones only when the
// peer lacks the event; with both switches on, the digit goes out once by each method.
void TestCall::dtmfSwitches_data() {
    QTest::addColumn<bool>("rfc2833");
    QTest::addColumn<bool>("info");
    QTest::addColumn<bool>("remoteTelephoneEvent");
    QTest::addColumn<QStringList>("methods");
    QTest::newRow("RFC 2833 negotiated") << true << false << true << QStringList{"rfc2833"};
    QTest::newRow("RFC 2833 not negotiated: in-band") << true << false << false << QStringList{"inband"};
    QTest::newRow("SIP INFO") << false << true << true << QStringList{"info"};
    QTest::newRow("both") << true << true << true << QStringList{"rfc2833", "info"};
}

void TestCall::dtmfSwitches() {
    QFETCH(bool, rfc2833);
    QFETCH(bool, info);
    QFETCH(bool, remoteTelephoneEvent);
    QFETCH(QStringList, methods);

    Bench bench;
    bench.core->setUseRfc2833ForDtmf(rfc2833);
    bench.core->setUseInfoForDtmf(info);
    QCOMPARE(bench.core->getUseRfc2833ForDtmf(), rfc2833);
    QCOMPARE(bench.core->getUseInfoForDtmf(), info);
    Script script;
    script.onInvite = OnInvite::Answer;
    script.telephoneEvent = remoteTelephoneEvent;
    auto bob = bench.party("bob", script);
    auto call = bench.callTo("bob");
    QCOMPARE(call->sendDtmf('5'), 0);
    bench.core->iterate();
    // One copy of the digit is expected per method, so the "both" row, with two methods, expects
    // "55". A digit sent by only one of them fails here before the order is compared.
    QCOMPARE(bob->receivedDigits(), std::string(size_t(methods.size()), '5'));
    QStringList seen;
    for (const auto &m : bob->digitMethods())
        seen << QString::fromStdString(m);
    QCOMPARE(seen, methods);
}

void TestCall::dtmfRefusals() {
    Bench bench;
    auto bob = bench.party("bob");
    auto call = bench.callTo("bob");
    QCOMPARE(call->getState(), Call::State::OutgoingRinging);
    // Ringing is not enough to send: the same call takes digits only after bob has answered and
    // the loop has turned.
    QCOMPARE(call->sendDtmf('1'), -1); // no media yet
    QVERIFY(bob->answer());
    bench.core->iterate();
    // Media runs by now, so this refusal can only come from the character, which is no DTMF digit.
    QCOMPARE(call->sendDtmf('x'), -1);
    // With both switches off nothing is sent, not even in-band: the fallback belongs to the RFC
    // 2833 switch. Single digits and sequences are refused alike.
    bench.core->setUseRfc2833ForDtmf(false);
    bench.core->setUseInfoForDtmf(false);
    QCOMPARE(call->sendDtmf('1'), -1);
    QCOMPARE(call->sendDtmfs("12"), -1);
    bench.core->iterate();
    QCOMPARE(bob->receivedDigits(), std::string());
}

void TestCall::dtmfReceived() {
    Bench bench;
    auto bob = bench.answeringParty("bob");
    auto call = bench.callTo("bob");
    QVERIFY(bob->sendDtmf('7', false));
    QVERIFY(bob->sendDtmf('#', true));
    bench.core->iterate();
    QCOMPARE(bench.events->digits, std::string("7#"));
    bench.core->playDtmf('7', 200);
    QCOMPARE(TestControl::playingDtmf(bench.core), '7');
    // The tone lasts exactly the duration asked for: after 200 ms of bench time no digit is
    // playing, which reads as character 0.
    bench.advance(200);
    QCOMPARE(TestControl::playingDtmf(bench.core), char(0));
}

void TestCall::dtmfSequencePaced() {
    Bench bench;
    auto bob = bench.answeringParty("bob");
    auto call = bench.callTo("bob");
    QCOMPARE(call->sendDtmfs("123"), 0);
    QCOMPARE(call->sendDtmfs("9"), -1); // still sending
    // The first digit leaves on the next loop turn and the others follow 100 ms apart: at 99 ms
    // bob still has "1", at 100 ms "12", at 200 ms "123".
    bench.core->iterate();
    QCOMPARE(bob->receivedDigits(), std::string("1"));
    bench.advance(99);
    QCOMPARE(bob->receivedDigits(), std::string("1"));
    bench.advance(1);
    QCOMPARE(bob->receivedDigits(), std::string("12"));
    bench.advance(100);
    QCOMPARE(bob->receivedDigits(), std::string("123"));
    // The refused "9" was not queued behind "123"; a new sequence is taken once the last digit is
    // out.
    QCOMPARE(call->sendDtmfs("9"), 0);
}

void TestCall::telephoneEventNegotiation() {
    // What the supervision checks: remote audio that receives, and a codec in use.
    Bench bench;
    Script script;
    script.onInvite = OnInvite::Answer;
    auto bob = bench.party("bob", script);
    auto call = bench.callTo("bob");
    QVERIFY(call->getRemoteParams()->audioEnabled());
    QCOMPARE(call->getRemoteParams()->getAudioDirection(), MediaDirection::SendRecv);
    QVERIFY(call->getCurrentParams()->getUsedAudioPayloadType());
    QCOMPARE(call->getCurrentParams()->getUsedAudioPayloadType()->getMimeType(), std::string("opus"));
    QVERIFY(bob->hold());
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::PausedByRemote);
    // The direction is the peer's own view: bob holds, so he only sends, and our call shows
    // PausedByRemote.
    QCOMPARE(call->getRemoteParams()->getAudioDirection(), MediaDirection::SendOnly);
}

void TestCall::recordingWritesWav() {
    Bench bench;
    bench.answeringParty("bob");
    auto params = bench.core->createCallParams(nullptr);
    // The file is named in the parameters before the call is placed, because startRecording takes
    // no path.
    const std::string file = (m_dir.path() + "/call.wav").toStdString();
    params->setRecordFile(file);
    auto call = bench.callTo("bob", params);
    call->startRecording();
    QVERIFY(call->getCurrentParams()->isRecording());
    // The bench moves simulated time, so the length can be compared exactly: 2000 ms advanced
    // gives 2000 ms of audio in the file.
    bench.advance(2000);
    call->stopRecording();
    QVERIFY(!call->getCurrentParams()->isRecording());
    const auto info = WavFile::read(file);
    QVERIFY(info);
    QCOMPARE(info->durationMs(), int64_t(2000));
}

void TestCall::zrtpTokenCheck() {
    Bench bench;
    bench.answeringParty("bob");
    auto call = bench.callTo("bob");
    TestControl::fireEncryptionChanged(call, MediaEncryption::ZRTP, "ab12", {"cd34", "ef56", "gh78"}, "ef56", false);
    bench.core->iterate();
    QCOMPARE(call->getCurrentParams()->getMediaEncryption(), MediaEncryption::ZRTP);
    QCOMPARE(call->getLocalAuthenticationToken(), std::string("ab12"));
    // A wrong choice leaves the token unverified but does not use up the check: picking "ef56"
    // afterwards still verifies it.
    call->checkAuthenticationTokenSelected("cd34");
    QVERIFY(!call->getAuthenticationTokenVerified());
    call->checkAuthenticationTokenSelected("ef56");
    QVERIFY(call->getAuthenticationTokenVerified());
}
