// The INVITE dialog against hand-written wire text (RFC 3261 sections 12-14 and 22, RFC 3311,
// RFC 3264): route sets, target refresh, CSeq, ACK, CANCEL, glare and digest credentials.
#include "tst_InviteSession.h"

// The UAS keeps the Record-Route order, copies it into the answers that make the dialog and
// sends its BYE to the caller's Contact through the proxies.
void TestInviteSession::incomingDialogKeepsRecordRouteInOrder() {
    // WireEngine keeps what a session sends in two lists, requests and responses, in sending
    // order. Checking a list's size therefore also shows that nothing extra went out.
    WireEngine engine;
    auto session = bobCalls(engine);
    QVERIFY(session);
    // The target is the Contact of Bob's INVITE (host pc33), not the address in his From, which
    // names the domain alone.
    QCOMPARE(session->remoteTarget(), std::string("sip:bob@pc33.biloxi.example.com"));
    QCOMPARE(session->remoteAddress()->getUsername(), std::string("bob"));
    QCOMPARE(session->localAddress()->getUsername(), std::string("alice"));
    session->answerInvite(180);
    session->answerInvite(200, "v=0\r\n");
    QCOMPARE(engine.responses.size(), size_t(2));
    // Both answers have to agree. A To tag that changed between the 180 and the 200 would look to
    // the caller like two separate dialogs, and a 180 without the Record-Route would leave the
    // early dialog with no path.
    for (const SipMessage &answer : engine.responses) {
        QCOMPARE(qt(answer.headers("Record-Route")), QStringList({"<sip:p2.example.com;lr>", "<sip:p1.example.com;lr>"}));
        QCOMPARE(answer.header("Contact"), std::string("<sip:alice@192.0.2.1:5060>"));
        // Every Via of the request has to come back, because each proxy on the way removes its own
        // and forwards the answer to the next one.
        QCOMPARE(answer.headers("Via").size(), size_t(3));
        QCOMPARE(SipMessage::tagOf(answer.header("To")), session->localTag());
        QCOMPARE(answer.header("CSeq"), std::string("314159 INVITE"));
    }
    QCOMPARE(engine.responses[0].statusCode(), 180);
    QCOMPARE(engine.responses[1].body(), std::string("v=0\r\n"));

    session->bye();
    QCOMPARE(engine.requests.size(), size_t(1));
    const SipMessage bye = engine.requests[0];
    QCOMPARE(bye.method(), std::string("BYE"));
    QCOMPARE(bye.requestUri(), std::string("sip:bob@pc33.biloxi.example.com"));
    // The callee uses the list as received: p2 stands on top because it was the last proxy to add
    // itself, which makes it the nearest hop for requests going back.
    QCOMPARE(qt(routesOf(bye)), QStringList({"<sip:p2.example.com;lr>", "<sip:p1.example.com;lr>"}));
    QCOMPARE(bye.callId(), std::string("a84b4c76e66710@pc33.biloxi.example.com"));
    // The roles turn round in a request of ours: the tag we put in To when answering now belongs
    // in From, and Bob's From tag moves to To.
    QCOMPARE(SipMessage::tagOf(bye.header("From")), session->localTag());
    QCOMPARE(SipMessage::tagOf(bye.header("To")), std::string("1928301774"));
    QCOMPARE(SipMessage::headerAddress(bye.header("To"))->getUsername(), std::string("bob"));
    QCOMPARE(bye.cseqMethod(), std::string("BYE"));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The branch after z9hG4bK is generated and cannot be compared in full.
    QVERIFY(bye.header("Via").rfind("SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK", 0) == 0);
    // A BYE sent twice (the call ended twice) goes out once.
    session->bye();
    QCOMPARE(engine.requests.size(), size_t(1));
}

void TestInviteSession::outgoingRouteSetIsReversed_data() {
    QTest::addColumn<QString>("recordRoute");
    QTest::addColumn<QString>("requestUri");
    QTest::addColumn<QStringList>("routes");
    // The Via shows which transport and local port the first hop led to: 5060 for UDP, 5062 for
    // TCP.
    QTest::addColumn<QString>("via");
    const QString target = u"sip:bob@client.biloxi.example.com:5060"_s;
    // Reversed, the list starts with p1, and its transport=tcp decides how the request leaves.
    // Parameters of a route entry therefore have to survive the reversal.
    QTest::newRow("two headers, loose")
        << u"Record-Route: <sip:p2.example.com;lr>\r\nRecord-Route: <sip:p1.example.com;lr;transport=tcp>\r\n"_s
        << target << QStringList({"<sip:p1.example.com;lr;transport=tcp>", "<sip:p2.example.com;lr>"})
        << u"SIP/2.0/TCP 192.0.2.1:5062"_s;
    // The entries of a single header have to be split at the comma before reversing. Reversing
    // whole headers would leave p2 in front here.
    QTest::newRow("one header listing both")
        << u"Record-Route: <sip:p2.example.com;lr>, <sip:p1.example.com;lr>\r\n"_s << target
        << QStringList({"<sip:p1.example.com;lr>", "<sip:p2.example.com;lr>"}) << u"SIP/2.0/UDP 192.0.2.1:5060"_s;
    // A strict router is the request URI and the target goes last (section 12.2.1.1).
    QTest::newRow("strict first hop")
        << u"Record-Route: <sip:p2.example.com;lr>\r\nRecord-Route: <sip:p1.example.com>\r\n"_s
        << u"sip:p1.example.com"_s << QStringList({"<sip:p2.example.com;lr>", "<" + target + ">"})
        << u"SIP/2.0/UDP 192.0.2.1:5060"_s;
    // With no route set the request goes straight to the Contact, so its Via follows the target's
    // own transport.
    QTest::newRow("no proxy kept in the path") << QString() << target << QStringList() << u"SIP/2.0/UDP 192.0.2.1:5060"_s;
}

// The UAC reverses the 2xx's Record-Route; ACK and BYE follow it to Bob's Contact.
void TestInviteSession::outgoingRouteSetIsReversed() {
    QFETCH(QString, recordRoute);
    QFETCH(QString, requestUri);
    QFETCH(QStringList, routes);
    QFETCH(QString, via);
    WireEngine engine;
    auto session = aliceCalls(engine);
    const SipMessage invite = engine.requests.back();
    // The session acknowledges the 2xx by itself, without a further call. Together with the BYE
    // below that makes three requests: INVITE, ACK, BYE.
    session->receiveResponse(bobAnswers(invite, 200, "OK",
                                        recordRoute.toStdString() +
                                            "Contact: <sip:bob@client.biloxi.example.com:5060>\r\n",
                                        "v=0\r\n"));
    session->bye();
    QCOMPARE(engine.requests.size(), size_t(3));
    // The INVITE at index 0 is left out, since it was sent before any route set existed.
    for (size_t i : {size_t(1), size_t(2)}) {
        const SipMessage &request = engine.requests[i];
        QCOMPARE(QString::fromStdString(request.requestUri()), requestUri);
        QCOMPARE(qt(routesOf(request)), routes);
        QVERIFY2(QString::fromStdString(request.header("Via")).startsWith(via + u";branch=z9hG4bK"_s),
                 request.header("Via").c_str());
        // The tag comes from the 2xx; the INVITE itself went out without one in To.
        QCOMPARE(SipMessage::tagOf(request.header("To")), std::string("a6c85cf"));
    }
    QCOMPARE(engine.requests[1].method(), std::string("ACK"));
    QCOMPARE(engine.requests[2].method(), std::string("BYE"));
}

// The outbound proxy carries the INVITE; once the dialog has a route set (empty here: no proxy
// record-routed) the account's routes are no longer used (section 12.2.1.1).
void TestInviteSession::accountRoutesOnlyBeforeTheDialog() {
    WireEngine engine;
    // The account route is given without lr on purpose of the check below, and its transport=tcp
    // decides the INVITE's Via and Contact.
    auto session = aliceCalls(engine, {"sip:outbound.atlanta.example.com;transport=tcp"});
    const SipMessage invite = engine.requests.back();
    QCOMPARE(invite.requestUri(), std::string("sip:bob@biloxi.example.com"));
    // The session adds lr to the configured route. Without it the hop would count as a strict
    // router, which has to stand in the request URI, and the callee's address would have to move
    // to the end of the routes.
    QCOMPARE(qt(routesOf(invite)), QStringList({"<sip:outbound.atlanta.example.com;transport=tcp;lr>"}));
    QVERIFY(invite.header("Via").rfind("SIP/2.0/TCP 192.0.2.1:5062;", 0) == 0);
    // The Contact has to name the port and transport that the INVITE used, or Bob's later requests
    // would arrive on another listener.
    QCOMPARE(invite.header("Contact"), std::string("<sip:alice@192.0.2.1:5062;transport=tcp>"));
    session->receiveResponse(bobAnswers(invite, 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    const SipMessage &ack = engine.requests.back();
    QCOMPARE(ack.requestUri(), std::string("sip:bob@192.0.2.4"));
    // An empty route set is still a route set: falling back to the account's proxy here would send
    // the ACK along a path that the dialog does not have. The Via returns to UDP because Bob's
    // Contact names no transport.
    QVERIFY(routesOf(ack).empty());
    QVERIFY(ack.header("Via").rfind("SIP/2.0/UDP ", 0) == 0);
}

// A 180 with a tag opens the early dialog: an UPDATE before the answer follows its route set
// and Contact, not the account's proxy.
void TestInviteSession::earlyDialogTakesTheProvisionalRouteSet() {
    WireEngine engine;
    auto session = aliceCalls(engine, {"sip:outbound.atlanta.example.com"});
    const SipMessage invite = engine.requests.back();
    // A 100 speaks for the next hop, not for the callee, so it may not open a dialog or fix the
    // remote tag.
    session->receiveResponse(bobAnswers(invite, 100, "Trying", {}));
    QVERIFY(session->remoteTag().empty()); // a 100 has no tag worth keeping
    // The result names the exchange that the answer belongs to, and a provisional answer counts as
    // well as a final one.
    QCOMPARE(session->receiveResponse(bobAnswers(invite, 180, "Ringing",
                                                 "Record-Route: <sip:p1.example.com;lr>\r\n"
                                                 "Contact: <sip:bob@192.0.2.4>\r\n")),
             InviteSession::Exchange::Invite);
    QCOMPARE(session->remoteTag(), std::string("a6c85cf"));
    QCOMPARE(engine.requests.size(), size_t(1)); // nothing acknowledges a provisional answer
    // The INVITE is still open here. The UPDATE can go out because the tag, Contact and
    // Record-Route of the 180 already describe the early dialog.
    session->update("v=0\r\n");
    const SipMessage &update = engine.requests.back();
    QCOMPARE(update.method(), std::string("UPDATE"));
    QCOMPARE(update.requestUri(), std::string("sip:bob@192.0.2.4"));
    QCOMPARE(qt(routesOf(update)), QStringList({"<sip:p1.example.com;lr>"}));
    QVERIFY(session->awaitsAnswer(InviteSession::Exchange::Update));
}

// A re-INVITE accepted moves the remote target to its Contact (section 12.2.2); so does the
// 2xx to ours.
void TestInviteSession::reInviteRefreshesTheRemoteTarget() {
    WireEngine engine;
    auto session = bobCalls(engine);
    session->answerInvite(200, "v=0\r\n");
    // To be taken as part of the dialog the request carries both tags, and its CSeq is one above
    // the 314159 of the first INVITE. The Contact moves to a new host and to TCP. The body "v=0"
    // with its line break is the 5 bytes that Content-Length gives.
    const SipMessage reInvite = wire("INVITE sip:alice@192.0.2.1:5060 SIP/2.0\r\n"
                                     "Via: SIP/2.0/UDP 192.0.2.99;branch=z9hG4bKmoved1\r\n"
                                     "To: Alice <sip:alice@atlanta.example.com>;tag=" +
                                     session->localTag() +
                                     "\r\n"
                                     "From: Bob <sip:bob@biloxi.example.com>;tag=1928301774\r\n"
                                     "Call-ID: a84b4c76e66710@pc33.biloxi.example.com\r\n"
                                     "CSeq: 314160 INVITE\r\n"
                                     "Contact: <sip:bob@192.0.2.99;transport=tcp>\r\n"
                                     "Content-Length: 5\r\n\r\nv=0\r\n");
    QCOMPARE(session->receiveRequest(reInvite), InviteSession::Request::Invite);
    // Accepting the request is what moves the target, so it is checked after this 200. With a
    // refusal it stays, as glareIsAnswered491 checks.
    session->reply(reInvite, 200, "v=0\r\n");
    const SipMessage &ok = engine.responses.back();
    QCOMPARE(ok.statusCode(), 200);
    QCOMPARE(ok.header("Contact"), std::string("<sip:alice@192.0.2.1:5060>")); // the route set's first hop is UDP
    QCOMPARE(session->remoteTarget(), std::string("sip:bob@192.0.2.99;transport=tcp"));
    session->bye();
    // The new target keeps its transport parameter in the request URI.
    QCOMPARE(engine.requests.back().requestUri(), std::string("sip:bob@192.0.2.99;transport=tcp"));

    // Ours: the 2xx's Contact is the new target too.
    session->reInvite("v=0\r\n");
    const SipMessage mine = engine.requests.back();
    // The answer echoes the Via, Call-ID, both tags and the CSeq number of our request. To needs
    // no tag added, since a request inside the dialog already carries Bob's.
    SipMessage answer = wire("SIP/2.0 200 OK\r\nVia: " + mine.header("Via") + "\r\nFrom: " + mine.header("From") +
                             "\r\nTo: " + mine.header("To") + "\r\nCall-ID: " + mine.callId() + "\r\nCSeq: " +
                             std::to_string(mine.cseqNumber()) +
                             " INVITE\r\nContact: <sip:bob@198.51.100.3>\r\nContent-Length: 0\r\n\r\n");
    QCOMPARE(session->receiveResponse(answer), InviteSession::Exchange::ReInvite);
    QCOMPARE(session->remoteTarget(), std::string("sip:bob@198.51.100.3"));
    QCOMPARE(engine.requests.back().method(), std::string("ACK"));
    // The ACK goes to the Contact of the very answer it acknowledges, so the target has to be
    // updated before the ACK is built.
    QCOMPARE(engine.requests.back().requestUri(), std::string("sip:bob@198.51.100.3"));
}

// Our CSeq grows by one per request (ACK and CANCEL reuse the INVITE's); a remote request older
// than the last one is refused with 500 (section 12.2.2).
void TestInviteSession::cseqNumbers() {
    WireEngine engine;
    auto session = aliceCalls(engine);
    QCOMPARE(engine.requests[0].header("CSeq"), std::string("1 INVITE"));
    session->cancel();
    QCOMPARE(engine.requests[1].header("CSeq"), std::string("1 CANCEL"));
    // The answer crosses the CANCEL: Bob had picked up already. The 2xx still has to be
    // acknowledged, and the dialog it makes stays usable for the requests below.
    session->receiveResponse(bobAnswers(engine.requests[0], 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    QCOMPARE(engine.requests[2].header("CSeq"), std::string("1 ACK"));
    session->reInvite("v=0\r\n");
    session->update("v=0\r\n");
    session->infoDtmf('5');
    session->bye();
    QStringList cseqs;
    // Indexes 0 to 2 are the INVITE, the CANCEL and the ACK, which share number 1.
    for (size_t i = 3; i < engine.requests.size(); ++i)
        cseqs << QString::fromStdString(engine.requests[i].header("CSeq"));
    // One counter serves every method, so the numbers run on from 1 without gaps whatever the
    // order of the calls.
    QCOMPARE(cseqs, QStringList({"2 INVITE", "3 UPDATE", "4 INFO", "5 BYE"}));
    // Index 5 is the INFO: three requests with number 1 come first, then the re-INVITE at 3 and
    // the UPDATE at 4.
    QCOMPARE(engine.requests[5].body(), std::string("Signal=5\r\nDuration=100\r\n"));

    // Seen from Bob the roles are reversed: his tag stands in From, and our From of the INVITE,
    // tag included, becomes his To. The CSeq number is part of the branch, so each request is a
    // transaction of its own.
    const auto bobSends = [&](int cseq, const std::string &method) {
        return wire(method + " sip:alice@192.0.2.1:5060 SIP/2.0\r\n"
                             "Via: SIP/2.0/UDP 192.0.2.4;branch=z9hG4bKb" +
                    std::to_string(cseq) + "\r\nFrom: \"Bob\" <sip:bob@biloxi.example.com>;tag=a6c85cf\r\nTo: " +
                    engine.requests[0].header("From") + "\r\nCall-ID: " + session->callId() + "\r\nCSeq: " +
                    std::to_string(cseq) + ' ' + method + "\r\nContent-Length: 0\r\n\r\n");
    };
    // Our own INVITE says nothing about Bob's numbering, so his first request may start anywhere.
    // It sets the mark that later ones are measured against, here 101.
    QCOMPARE(session->receiveRequest(bobSends(101, "INFO")), InviteSession::Request::Info);
    QCOMPARE(session->remoteCSeq(), 101u);
    // 100 is below the mark of 101. The session sends the 500 itself, with the CSeq of the refused
    // request, and the result tells the caller not to act on the BYE.
    QCOMPARE(session->receiveRequest(bobSends(100, "BYE")), InviteSession::Request::OutOfOrder);
    QCOMPARE(engine.responses.back().statusCode(), 500);
    QCOMPARE(engine.responses.back().header("CSeq"), std::string("100 BYE"));
    // The refused BYE neither ended the dialog nor lowered the mark, so 102 is accepted.
    QCOMPARE(session->receiveRequest(bobSends(102, "BYE")), InviteSession::Request::Bye);
}

void TestInviteSession::ackForTwoHundredOnly_data() {
    QTest::addColumn<int>("code");
    // Counts only the ACKs that the session sends. For a refusal the ACK belongs to the INVITE's
    // client transaction, so a second one from here would be one too many.
    QTest::addColumn<int>("acks");
    QTest::newRow("200") << 200 << 1;
    // The rule covers the whole 2xx class and not just 200.
    QTest::newRow("202") << 202 << 1;
    QTest::newRow("486: the INVITE transaction's") << 486 << 0;
    QTest::newRow("603") << 603 << 0;
}

// The ACK of a 2xx is a transaction of its own: a new branch, the INVITE's CSeq number and
// method ACK, sent to the Contact, and sent again for a retransmitted 2xx (section 13.2.2.4).
void TestInviteSession::ackForTwoHundredOnly() {
    QFETCH(int, code);
    QFETCH(int, acks);
    WireEngine engine;
    auto session = aliceCalls(engine);
    // A copy rather than a reference, because the next request grows the vector and may move its
    // elements.
    const SipMessage invite = engine.requests.back();
    const SipMessage answer = bobAnswers(invite, code, "Whatever", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n");
    QCOMPARE(session->receiveResponse(answer), InviteSession::Exchange::Invite);
    // One is subtracted for the INVITE itself.
    QCOMPARE(int(engine.requests.size()) - 1, acks);
    if (!acks)
        return;
    const SipMessage ack = engine.requests.back();
    QCOMPARE(ack.method(), std::string("ACK"));
    QCOMPARE(ack.header("CSeq"), std::to_string(invite.cseqNumber()) + " ACK");
    // With the INVITE's branch, proxies would take the ACK for part of the INVITE transaction,
    // which the 2xx has already ended.
    QVERIFY(branchOf(ack) != branchOf(invite));
    QVERIFY(branchOf(ack).rfind("z9hG4bK", 0) == 0);
    QCOMPARE(ack.requestUri(), std::string("sip:bob@192.0.2.4"));
    QCOMPARE(ack.callId(), invite.callId());
    QCOMPARE(ack.header("From"), invite.header("From"));
    session->receiveResponse(answer); // the callee did not hear our ACK
    // INVITE, ACK and ACK again. The 2xx comes back for as long as the callee hears no ACK, so a
    // copy may not be ignored as already handled.
    QCOMPARE(engine.requests.size(), size_t(3));
    QCOMPARE(engine.requests.back().header("CSeq"), ack.header("CSeq"));
    // An ACK takes no number from the counter, however often it is sent.
    QCOMPARE(session->localCSeq(), 1u);
}

// A remote offer while ours waits is glare (RFC 3261 section 14.2, RFC 3311 section 5.2); the
// refusal leaves the dialog's target and our offer as they were.
void TestInviteSession::glareIsAnswered491() {
    WireEngine engine;
    auto session = bobCalls(engine);
    session->answerInvite(200, "v=0\r\n");
    // From here until Bob answers, our offer is the open one. Each kind of request is tracked
    // separately, so the waiting re-INVITE does not make an UPDATE look pending.
    session->reInvite("v=0\r\n");
    QVERIFY(session->awaitsAnswer(InviteSession::Exchange::ReInvite));
    QVERIFY(!session->awaitsAnswer(InviteSession::Exchange::Update));
    const SipMessage theirs = wire("INVITE sip:alice@192.0.2.1:5060 SIP/2.0\r\n"
                                   "Via: SIP/2.0/UDP 192.0.2.99;branch=z9hG4bKglare\r\n"
                                   "To: Alice <sip:alice@atlanta.example.com>;tag=" +
                                   session->localTag() +
                                   "\r\n"
                                   "From: Bob <sip:bob@biloxi.example.com>;tag=1928301774\r\n"
                                   "Call-ID: a84b4c76e66710@pc33.biloxi.example.com\r\n"
                                   "CSeq: 314160 INVITE\r\n"
                                   "Contact: <sip:bob@192.0.2.99>\r\n"
                                   "Content-Length: 5\r\n\r\nv=0\r\n");
    // The session reports the colliding request like any other re-INVITE and does not refuse it
    // itself. The caller has to look at offer() and choose the 491.
    QCOMPARE(session->receiveRequest(theirs), InviteSession::Request::Invite);
    QCOMPARE(session->offer(), InviteSession::Offer::Local);
    session->reply(theirs, 491);
    const SipMessage &refusal = engine.responses.back();
    QCOMPARE(refusal.statusCode(), 491);
    // reply() was given only the code, so the phrase is derived from it.
    QCOMPARE(refusal.reasonPhrase(), std::string("Request Pending"));
    QCOMPARE(refusal.header("CSeq"), std::string("314160 INVITE"));
    QVERIFY(refusal.header("Contact").empty());
    QVERIFY(refusal.body().empty());
    // Bob's refused INVITE named host 192.0.2.99. The target stays at pc33, since only an accepted
    // request may move it.
    QCOMPARE(session->remoteTarget(), std::string("sip:bob@pc33.biloxi.example.com"));
    QCOMPARE(session->offer(), InviteSession::Offer::Local);
    // Refusing Bob's offer does not settle ours; its answer is still to come.
    QVERIFY(session->awaitsAnswer(InviteSession::Exchange::ReInvite));
}

// CANCEL copies the INVITE's request URI, Call-ID, From, To, Route, top Via (the same branch)
// and CSeq number (section 9.1).
void TestInviteSession::cancelMirrorsTheInvite() {
    WireEngine engine;
    auto session = aliceCalls(engine, {"sip:outbound.atlanta.example.com;lr"});
    // The 180 gives the session a remote tag, a new target and an empty route set. A CANCEL built
    // from that dialog state would differ from the INVITE in To, request URI and Route, so it has
    // to be built from the INVITE as sent.
    session->receiveResponse(bobAnswers(engine.requests.back(), 180, "Ringing", "Contact: <sip:bob@192.0.2.4>\r\n"));
    session->cancel();
    QCOMPARE(engine.requests.size(), size_t(2));
    const SipMessage &invite = engine.requests[0];
    const SipMessage &cancel = engine.requests[1];
    QCOMPARE(cancel.method(), std::string("CANCEL"));
    QCOMPARE(cancel.requestUri(), invite.requestUri());
    QCOMPARE(cancel.callId(), invite.callId());
    QCOMPARE(cancel.header("From"), invite.header("From"));
    QCOMPARE(cancel.header("To"), invite.header("To")); // no tag: the INVITE had none
    // The server finds the transaction to cancel by the top Via's branch; with a fresh one it
    // would match nothing.
    QCOMPARE(cancel.header("Via"), invite.header("Via"));
    QCOMPARE(qt(routesOf(cancel)), qt(routesOf(invite)));
    // The number stays and only the method changes, which keeps the CANCEL from using up a number
    // in the dialog.
    QCOMPARE(cancel.cseqNumber(), invite.cseqNumber());
    QCOMPARE(cancel.cseqMethod(), std::string("CANCEL"));
    QVERIFY(cancel.body().empty());
}

// Which side's offer waits for its answer (RFC 3264): ours in the INVITE until the 2xx; theirs
// in a re-INVITE until our 2xx; ours in the 2xx to an INVITE without one until the ACK.
void TestInviteSession::offerAnswerState() {
    using Offer = InviteSession::Offer;
    WireEngine engine;
    auto alice = aliceCalls(engine);
    // The INVITE sent by aliceCalls carries a body, so our offer is open from the start.
    QCOMPARE(alice->offer(), Offer::Local);
    alice->receiveResponse(bobAnswers(engine.requests.back(), 183, "Session Progress", {}, "v=0\r\n"));
    QCOMPARE(alice->offer(), Offer::Local); // an unreliable provisional body previews the answer
    alice->receiveResponse(bobAnswers(engine.requests[0], 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    QCOMPARE(alice->offer(), Offer::None);
    alice->update("v=0\r\n");
    QCOMPARE(alice->offer(), Offer::Local);
    const SipMessage update = engine.requests.back();
    // The answer repeats the Via, tags, Call-ID and CSeq of the UPDATE, and its 488 closes that
    // exchange only. The offer state goes from Local back to None, and the call goes on with the
    // session agreed before.
    QCOMPARE(alice->receiveResponse(wire("SIP/2.0 488 Not Acceptable Here\r\nVia: " + update.header("Via") +
                                         "\r\nFrom: " + update.header("From") + "\r\nTo: " + update.header("To") +
                                         "\r\nCall-ID: " + update.callId() + "\r\nCSeq: " +
                                         std::to_string(update.cseqNumber()) + " UPDATE\r\n\r\n")),
             InviteSession::Exchange::Update);
    QCOMPARE(alice->offer(), Offer::None); // refused: the earlier exchange stands
    QVERIFY(!alice->awaitsAnswer(InviteSession::Exchange::Update));

    // Bob calls without an offer: our 2xx offers and his ACK answers.
    WireEngine bobEngine;
    std::string offerless = kIncomingInvite;
    // Cutting at Content-Type drops that header and everything after it, the body included. It
    // works as long as the headers that the session needs stand before it.
    offerless = offerless.substr(0, offerless.find("Content-Type")) + "Content-Length: 0\r\n\r\n";
    auto bob = bobCalls(bobEngine, offerless);
    QCOMPARE(bob->offer(), Offer::None);
    // Since Bob offered nothing, the body of our 200 is itself an offer. The state moves from None
    // to Local, where a 200 to an INVITE with an offer would have closed the exchange.
    bob->answerInvite(200, "v=0\r\n");
    QCOMPARE(bob->offer(), Offer::Local);
    // The ACK repeats the INVITE's number 314159. An equal number may not count as out of order
    // here, or the answer in its body would be lost.
    const SipMessage ack = wire("ACK sip:alice@192.0.2.1:5060 SIP/2.0\r\n"
                                "Via: SIP/2.0/UDP pc33.biloxi.example.com;branch=z9hG4bKack1\r\n"
                                "To: Alice <sip:alice@atlanta.example.com>;tag=" +
                                bob->localTag() +
                                "\r\nFrom: Bob <sip:bob@biloxi.example.com>;tag=1928301774\r\n"
                                "Call-ID: a84b4c76e66710@pc33.biloxi.example.com\r\n"
                                "CSeq: 314159 ACK\r\nContent-Length: 5\r\n\r\nv=0\r\n");
    QCOMPARE(bob->receiveRequest(ack), InviteSession::Request::Ack);
    QCOMPARE(bob->offer(), Offer::None);
}

// With user privacy the dialog's local URI is the anonymous one: the BYE must not name us
// after the INVITE did not (RFC 3323 section 4.1, RFC 3261 section 12.2.1.1).
void TestInviteSession::anonymousStaysAnonymous() {
    WireEngine engine;
    // The last argument asks for user privacy; the empty list means no account routes.
    auto session = aliceCalls(engine, {}, true);
    session->receiveResponse(bobAnswers(engine.requests.back(), 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    session->bye();
    // Covers the INVITE, the ACK sent for the 200, and the BYE.
    for (const SipMessage &request : engine.requests) {
        const auto from = SipMessage::headerAddress(request.header("From"));
        QVERIFY(from);
        QCOMPARE(from->getUsername(), std::string("anonymous"));
        QCOMPARE(from->getDomain(), std::string("anonymous.invalid"));
        // The tag stays the real one even in an anonymous From, because both sides need it to
        // recognise the dialog.
        QCOMPARE(from->getParam("tag"), session->localTag());
    }
}

// An INVITE whose From cannot be read makes no session, but the caller still has to hear a
// refusal. That is why refuse() is called on the class with the engine and the message, and needs
// no session object.
void TestInviteSession::incomingInviteThatDoesNotParse() {
    WireEngine engine;
    std::string text = kIncomingInvite;
    // Both lengths match the text searched for: 15 characters for the tag, 38 for the From up to
    // its closing bracket. The second edit leaves the bracket open, and that is what makes the
    // address unreadable.
    text.replace(text.find(";tag=1928301774"), 15, "");
    text.replace(text.find("From: Bob <sip:bob@biloxi.example.com>"), 38, "From: Bob <sip:bob@biloxi.example.com");
    QVERIFY(!bobCalls(engine, text));
    InviteSession::refuse(engine, wire(text), 400);
    QCOMPARE(engine.responses.back().statusCode(), 400);
    // A refusal outside any dialog still needs a To tag; among the answers only a 100 may go
    // without.
    QVERIFY(!SipMessage::tagOf(engine.responses.back().header("To")).empty());
}

// Which dialog a request with the call's Call-ID belongs to (RFC 3261 sections 8.2.2.2 and
// 12.2.2), for the caller's INVITE (Bob calls) and for ours (Alice calls).
void TestInviteSession::requestsMatchedByBothTags_data() {
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<QString>("startLine");
    // The tags are those the sender writes, so for a request from the other side From holds the
    // remote tag and To holds ours. An empty value leaves the tag parameter out.
    QTest::addColumn<QString>("fromTag");
    QTest::addColumn<QString>("toTag"); // "ours" for our local tag
    QTest::addColumn<int>("expected");
    QTest::newRow("caller's BYE") << true << "BYE sip:alice@192.0.2.1 SIP/2.0" << "1928301774" << "ours"
                                  << int(DialogMatch::InDialog);
    QTest::newRow("BYE with another To tag") << true << "BYE sip:alice@192.0.2.1 SIP/2.0" << "1928301774"
                                             << "someone-else" << int(DialogMatch::OtherDialog);
    QTest::newRow("BYE with another From tag") << true << "BYE sip:alice@192.0.2.1 SIP/2.0" << "other" << "ours"
                                               << int(DialogMatch::OtherDialog);
    // The same caller tag and Call-ID without a To tag is a copy of the first INVITE that came by
    // another path. It must not ring as a second call.
    QTest::newRow("INVITE again on another branch") << true << "INVITE sip:alice@192.0.2.1 SIP/2.0" << "1928301774"
                                                    << "" << int(DialogMatch::Merged);
    QTest::newRow("re-INVITE") << true << "INVITE sip:alice@192.0.2.1 SIP/2.0" << "1928301774" << "ours"
                               << int(DialogMatch::InDialog);
    // A CANCEL repeats the To of the INVITE, which had no tag yet. The method has to be looked at,
    // because an INVITE with the same tags is Merged, as two rows above.
    QTest::newRow("CANCEL of the INVITE") << true << "CANCEL sip:alice@192.0.2.1 SIP/2.0" << "1928301774" << ""
                                          << int(DialogMatch::InDialog);
    // Without a To tag the request claims no dialog, so a foreign From tag makes it a new call.
    // With a To tag the same mismatch would be OtherDialog.
    QTest::newRow("INVITE of someone else") << true << "INVITE sip:alice@192.0.2.1 SIP/2.0" << "other" << ""
                                            << int(DialogMatch::Outside);
    // In an INVITE that we sent, our own tag stands in From, so both sides of the match have to be
    // considered.
    QTest::newRow("our INVITE come back") << false << "INVITE sip:bob@biloxi.example.com SIP/2.0" << "ours" << ""
                                          << int(DialogMatch::Merged);
    // Alice's INVITE has had no answer here, so the session knows no remote tag and the BYE cannot
    // match, although its To tag is right.
    QTest::newRow("callee's BYE before its tag") << false << "BYE sip:alice@192.0.2.1 SIP/2.0" << "a6c85cf"
                                                 << "ours" << int(DialogMatch::OtherDialog);
}

void TestInviteSession::requestsMatchedByBothTags() {
    QFETCH(bool, incoming);
    QFETCH(QString, startLine);
    QFETCH(QString, fromTag);
    QFETCH(QString, toTag);
    QFETCH(int, expected);
    WireEngine engine;
    auto session = incoming ? bobCalls(engine) : aliceCalls(engine);
    QVERIFY(session);
    const auto tag = [&](const QString &t) { return t == u"ours"_s ? session->localTag() : t.toStdString(); };
    // The first word of the start line, reused in the CSeq so that the two methods agree.
    const std::string method = startLine.section(u' ', 0, 0).toStdString();
    std::string text = startLine.toStdString() + "\r\nVia: SIP/2.0/UDP 192.0.2.9;branch=z9hG4bK-x\r\n";
    // The addresses x and y belong to neither party, which shows that matching rests on the
    // Call-ID, the tags and the method, not on the URIs.
    text += "From: <sip:x@example.com>" + (fromTag.isEmpty() ? std::string() : ";tag=" + tag(fromTag)) + "\r\n";
    text += "To: <sip:y@example.com>" + (toTag.isEmpty() ? std::string() : ";tag=" + tag(toTag)) + "\r\n";
    text += "Call-ID: " + session->callId() + "\r\nCSeq: 314159 " + method + "\r\nContent-Length: 0\r\n\r\n";
    QCOMPARE(int(matchDialog(*session, wire(text))), expected);
    // Another Call-ID is never this dialog's.
    std::string other = text;
    // Only the Call-ID changes, so a match by tags alone would be caught here.
    other.replace(other.find(session->callId()), session->callId().size(), "another-call");
    QCOMPARE(int(matchDialog(*session, wire(other))), int(DialogMatch::Outside));
}

// The Reason text is a quoted-string; the Call-ID in Refer-To's Replaces is a URI header value.
void TestInviteSession::reasonAndReplacesEscaped() {
    WireEngine engine;
    auto session = bobCalls(engine);
    session->answerInvite(200, "v=0\r\n");
    session->bye(480, "Said \"no\" \\ left");
    // Inside the quotes each quote and backslash of the text gains a backslash in front; otherwise
    // the first quote after "Said" would end the string.
    QCOMPARE(engine.requests.back().header("Reason"), std::string("SIP ;cause=480 ;text=\"Said \\\"no\\\" \\\\ left\""));

    WireEngine other;
    // The new Call-ID contains characters that have a meaning of their own in a URI. The 19
    // characters replaced are the start of the old one, so the rest of the host name stays behind
    // it.
    auto replaced = bobCalls(other, std::string(kIncomingInvite)
                                        .replace(std::string(kIncomingInvite).find("a84b4c76e66710@pc33"), 19,
                                                 "a84;b=c?d&e%f@pc33x"));
    QVERIFY(replaced);
    session->refer(*Address::parse("sip:carol@chicago.example.com"), *Address::parse("sip:alice@atlanta.example.com"),
                   replaced.get());
    const std::string referTo = engine.requests.back().header("Refer-To");
    // The semicolon, equals sign, ampersand, percent and at sign are escaped, while the question
    // mark is allowed in a header value and stays. The to-tag is Bob's, since the Replaces header
    // names the call as its receiver sees it. The from-tag is generated, so the search stops
    // before its value.
    QVERIFY2(referTo.find("?Replaces=a84%3Bb%3Dc?d%26e%25f%40pc33x.biloxi.example.com%3Bto-tag%3D1928301774%3Bfrom-tag%3D") !=
                 std::string::npos,
             referTo.c_str());
}

// A REFER waits for its 202 while a hold goes out: each answer finds its own request.
void TestInviteSession::requestsInFlightKeptByCSeq() {
    WireEngine engine;
    auto session = aliceCalls(engine);
    session->receiveResponse(bobAnswers(engine.requests[0], 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    session->refer(*Address::parse("sip:carol@chicago.example.com"), *Address::parse("sip:alice@atlanta.example.com"));
    const SipMessage refer = engine.requests.back();
    session->reInvite("v=0\r\n");
    const SipMessage hold = engine.requests.back();
    QVERIFY(session->awaitsAnswer(InviteSession::Exchange::Refer));
    QVERIFY(session->awaitsAnswer(InviteSession::Exchange::ReInvite));
    // To is copied from the request, which already holds Bob's tag, so that the answer belongs to
    // this dialog.
    const auto answerTo = [](const SipMessage &request, int code) {
        SipMessage response = SipMessage::response(request, code, "OK");
        response.setHeader("To", request.header("To"));
        return response;
    };
    // The re-INVITE is the newer request, so taking the last one sent would hand it the 202. The
    // CSeq numbers tell them apart: 2 for the REFER and 3 for the re-INVITE.
    QCOMPARE(session->receiveResponse(answerTo(refer, 202)), InviteSession::Exchange::Refer);
    QCOMPARE(session->receiveResponse(answerTo(hold, 200)), InviteSession::Exchange::ReInvite);
    QVERIFY(!session->awaitsAnswer(InviteSession::Exchange::Refer));
    QVERIFY(!session->awaitsAnswer(InviteSession::Exchange::ReInvite));
}

// Our Contact in an answer names the transport the request came over; a sips: request URI
// or target gets a sips: Contact (RFC 3261 sections 8.1.1.8 and 12.1.1).
void TestInviteSession::contactOnTheTransportOfTheRequest() {
    WireEngine engine;
    std::string overTcp = kIncomingInvite;
    // Only p2's Via changes, since the nearest hop's transport is the one the request reached us
    // over. Both texts are 14 characters long.
    overTcp.replace(overTcp.find("SIP/2.0/UDP p2"), 14, "SIP/2.0/TCP p2");
    auto session = bobCalls(engine, overTcp);
    session->answerInvite(180);
    // Over TCP the port changes to 5062 and the transport is named; over UDP it would be 5060 with
    // no parameter.
    QCOMPARE(engine.responses.back().header("Contact"), std::string("<sip:alice@192.0.2.1:5062;transport=tcp>"));

    std::string secure = kIncomingInvite;
    // The first 26 characters are the method and the URI up to the end of the host, so anything
    // after them, such as a port, is kept.
    secure.replace(0, 26, "INVITE sips:alice@192.0.2.1");
    secure.replace(secure.find("SIP/2.0/UDP p2"), 14, "SIP/2.0/TLS p2");
    auto sipsSession = bobCalls(engine, secure);
    sipsSession->answerInvite(180);
    // The sips: scheme already means TLS, so port 5061 stands without a transport parameter.
    QCOMPARE(engine.responses.back().header("Contact"), std::string("<sips:alice@192.0.2.1:5061>"));

    InviteSession::Setup setup;
    setup.local = Address::parse("sip:alice@atlanta.example.com");
    // Our own address is plain sip:, so the sips: of the Contact below can come only from the
    // callee's URI.
    setup.remote = Address::parse("sips:bob@biloxi.example.com");
    setup.contactUser = "alice";
    auto outgoing = engine.createInviteSession(setup);
    outgoing->invite("v=0\r\n", "ua", {}, {});
    QCOMPARE(engine.requests.back().header("Contact"), std::string("<sips:alice@192.0.2.1:5061>"));
}

// Which target a redirection leads to: q order, never one tried, a sips: call stays on TLS,
// at most kMaxTargets.
void TestInviteSession::redirectionTargets_data() {
    QTest::addColumn<QString>("callee");
    QTest::addColumn<QString>("contacts");
    QTest::addColumn<QString>("expected"); // the next request URI, empty for none
    QTest::addColumn<QString>("afterRefusal"); // the one after that target refuses, empty for none
    // A Contact without q counts as 1, so c comes before b with 0.7 and a with 0.2, although it is
    // listed last.
    QTest::newRow("highest q first") << "sip:bob@biloxi.example.com"
                                     << "<sip:a@192.0.2.5>;q=0.2, <sip:b@192.0.2.6>;q=0.7, <sip:c@192.0.2.7>"
                                     << "sip:c@192.0.2.7" << "sip:b@192.0.2.6";
    // The callee counts as tried from the start. Without that a 302 naming itself would send the
    // call round in a loop.
    QTest::newRow("the callee itself is not tried again") << "sip:bob@biloxi.example.com"
                                                          << "<sip:bob@biloxi.example.com>" << "" << "";
    QTest::newRow("sips call to a plain target") << "sips:bob@biloxi.example.com" << "<sip:b@192.0.2.6>" << ""
                                                 << "";
    // The plain target is dropped despite its higher q, because following it would take the call
    // off TLS. That leaves one target and nothing after its refusal.
    QTest::newRow("sips call to a sips target") << "sips:bob@biloxi.example.com"
                                                << "<sip:b@192.0.2.6>;q=0.9, <sips:b@192.0.2.6>;q=0.1"
                                                << "sips:b@192.0.2.6" << "";
    QTest::newRow("no Contact") << "sip:bob@biloxi.example.com" << "" << "" << "";
    // Targets of equal q keep their listed order. The callee's own INVITE counts towards the five,
    // so of these six only a to d can be reached.
    QTest::newRow("five targets at most") << "sip:bob@biloxi.example.com"
                                          << "<sip:a@192.0.2.1>, <sip:b@192.0.2.2>, <sip:c@192.0.2.3>, "
                                             "<sip:d@192.0.2.4>, <sip:e@192.0.2.5>, <sip:f@192.0.2.6>"
                                          << "sip:a@192.0.2.1" << "sip:b@192.0.2.2";
}

void TestInviteSession::redirectionTargets() {
    QFETCH(QString, callee);
    QFETCH(QString, contacts);
    QFETCH(QString, expected);
    WireEngine engine;
    InviteSession::Setup setup;
    setup.local = Address::parse("sip:alice@atlanta.example.com");
    setup.remote = Address::parse(callee.toStdString());
    auto session = engine.createInviteSession(setup);
    session->invite("v=0\r\n", "ua", {}, {});
    const SipMessage first = engine.requests.back();
    const SipMessage moved = bobAnswers(first, 302, "Moved Temporarily",
                                        contacts.isEmpty() ? std::string() : "Contact: " + contacts.toStdString() + "\r\n");
    // The result says whether a new INVITE went out. On false the caller has to end the call, as
    // nothing further is pending.
    QCOMPARE(session->redirect(moved), !expected.isEmpty());
    if (expected.isEmpty()) {
        QCOMPARE(engine.requests.size(), size_t(1));
        return;
    }
    const SipMessage next = engine.requests.back();
    QCOMPARE(QString::fromStdString(next.requestUri()), expected);
    // The new INVITE continues the same call: the Call-ID, From with its tag, To and offer stay.
    // The CSeq number and the branch are new, because it is a transaction of its own.
    QCOMPARE(next.callId(), first.callId());
    QCOMPARE(next.cseqNumber(), first.cseqNumber() + 1);
    QCOMPARE(next.header("From"), first.header("From"));
    QCOMPARE(next.header("To"), first.header("To"));
    QCOMPARE(next.body(), first.body());
    QVERIFY(branchOf(next) != branchOf(first));

    // That target refuses (or cannot be reached): the next one, until none is left or five
    // targets were tried.
    QFETCH(QString, afterRefusal);
    // A refusal brings no Contact of its own. The session goes on through the targets it kept from
    // the 302, so that list has to outlive the call that filled it.
    QCOMPARE(session->redirect(SipMessage::response(next, 486, "Busy Here")), !afterRefusal.isEmpty());
    if (afterRefusal.isEmpty())
        return;
    QCOMPARE(QString::fromStdString(engine.requests.back().requestUri()), afterRefusal);
    QCOMPARE(engine.requests.back().cseqNumber(), first.cseqNumber() + 2);
    int more = 0;
    // Refuses each further target until the session gives up. The loop ends because no target is
    // tried twice and their number is limited.
    while (session->redirect(SipMessage::response(engine.requests.back(), 486, "Busy Here")))
        ++more;
    QVERIFY(int(engine.requests.size()) <= InviteSession::kMaxTargets);
    // Three INVITEs have gone out before the loop: to the callee, to the first target and to the
    // second. With five in all that leaves two.
    QVERIFY(more <= InviteSession::kMaxTargets - 3);
}

// A second 2xx with another tag: ACK and BYE in that dialog; its copies are acknowledged,
// the BYE goes once, and the call's dialog is untouched.
void TestInviteSession::forkedAnswerEndedOnce() {
    WireEngine engine;
    auto session = aliceCalls(engine);
    const SipMessage invite = engine.requests[0];
    session->receiveResponse(bobAnswers(invite, 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    // The answer is turned back into text so that only its To tag differs: same transaction,
    // another phone. The 11 characters are "tag=a6c85cf".
    std::string other = bobAnswers(invite, 200, "OK", "Contact: <sip:bob@192.0.2.99>\r\n", "v=0\r\n").toString();
    other.replace(other.find("tag=a6c85cf"), 11, "tag=fork-2");
    // The fork's answer belongs to no exchange of this call, so None keeps the caller from
    // treating it as a second pick-up. The ACK and BYE are sent inside.
    QCOMPARE(session->receiveResponse(wire(other)), InviteSession::Exchange::None);
    QCOMPARE(session->receiveResponse(wire(other)), InviteSession::Exchange::None);
    std::vector<std::string> sent;
    for (size_t i = 1; i < engine.requests.size(); ++i)
        sent.push_back(engine.requests[i].method() + ' ' + engine.requests[i].requestUri() + ' ' +
                       SipMessage::tagOf(engine.requests[i].header("To")));
    // The first ACK is the call's own. The fork's first 200 brings an ACK and a BYE, its copy only
    // an ACK, so the session has to remember which tags it has already ended.
    QCOMPARE(qt(sent), QStringList({"ACK sip:bob@192.0.2.4 a6c85cf", "ACK sip:bob@192.0.2.99 fork-2",
                                    "BYE sip:bob@192.0.2.99 fork-2", "ACK sip:bob@192.0.2.99 fork-2"}));
    QCOMPARE(session->remoteTag(), std::string("a6c85cf"));
    QCOMPARE(session->remoteTarget(), std::string("sip:bob@192.0.2.4"));
}

// The peer's Allow, from its INVITE or its answers, says whether UPDATE may be sent.
void TestInviteSession::updateOnlyToPeersThatAllowIt() {
    WireEngine engine;
    auto session = aliceCalls(engine);
    // Before the peer has sent an Allow header nothing counts as allowed.
    QVERIFY(!session->peerAllows("UPDATE"));
    // The last entry is in lower case and has no space after the comma, and it still has to match
    // "UPDATE".
    session->receiveResponse(bobAnswers(engine.requests[0], 180, "Ringing", "Allow: INVITE, ACK, BYE,update\r\n"));
    QVERIFY(session->peerAllows("UPDATE"));
    QVERIFY(!session->peerAllows("REFER"));
    auto incoming = bobCalls(engine);
    // Alice's session on the same engine has learned that UPDATE is allowed; the list belongs to
    // one session and does not carry over.
    QVERIFY(!incoming->peerAllows("UPDATE"));
}

// The Contact at the wire follows the transport the stack picked (the Via's), keeping the
// user and every parameter; one that names it already is left as written.
void TestInviteSession::contactRewrittenForTheTransportUsed_data() {
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("expected");
    // A sip: URI without a transport parameter stands for UDP, so this one already fits.
    QTest::newRow("udp as named") << "<sip:alice@192.0.2.1:5060>;expires=300" << "udp" << "192.0.2.1:5060"
                                  << "<sip:alice@192.0.2.1:5060>;expires=300";
    QTest::newRow("tcp as named") << "<sip:alice@192.0.2.1:5062;transport=tcp>" << "tcp" << "192.0.2.1:5062"
                                  << "<sip:alice@192.0.2.1:5062;transport=tcp>";
    // The transport goes inside the brackets behind ob, since it belongs to the URI. What follows
    // the bracket stays untouched, even though the quoted value has angle brackets of its own.
    QTest::newRow("udp named, tcp used") << "<sip:alice@192.0.2.1:5060;ob>;expires=300;+sip.instance=\"<urn:x>\""
                                         << "tcp" << "192.0.2.1:5062"
                                         << "<sip:alice@192.0.2.1:5062;ob;transport=tcp>;expires=300;+sip.instance=\"<urn:x>\"";
    // For UDP the parameter is removed, not set to udp, and the port follows the local address.
    QTest::newRow("tcp named, udp used") << "<sip:alice@192.0.2.1:5062;transport=tcp>" << "udp" << "192.0.2.1:5060"
                                         << "<sip:alice@192.0.2.1:5060>";
    QTest::newRow("udp named, tls used") << "<sip:alice@192.0.2.1:5060>" << "tls" << "192.0.2.1:5061"
                                         << "<sip:alice@192.0.2.1:5061;transport=tls>";
    // Here the scheme already names TLS, so no parameter is added, unlike for the sip: address in
    // the row above.
    QTest::newRow("sips over tls") << "<sips:alice@192.0.2.1:5061>" << "tls" << "192.0.2.1:5061"
                                   << "<sips:alice@192.0.2.1:5061>";
    // Text that cannot be read as an address comes back unchanged, not emptied.
    QTest::newRow("not an address") << "<<<" << "tcp" << "192.0.2.1:5062" << "<<<";
}

void TestInviteSession::contactRewrittenForTheTransportUsed() {
    QFETCH(QString, contact);
    QFETCH(QString, transport);
    QFETCH(QString, local);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(
                 contactForTransport(contact.toStdString(), transport.toStdString(), local.toStdString())),
             expected);
}

// The class is declared in a header, so no moc output has to be included after this.
QTEST_GUILESS_MAIN(TestInviteSession)
