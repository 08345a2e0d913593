// The INVITE dialog's test class and the wire text its cases share, the members in one file a
// concern; test thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/engine/ChallengeAnswer.h"
#include "sdk/engine/DialogMatch.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/InviteSession.h"
#include "sdk/engine/WireContact.h"

#include <QCryptographicHash>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

// Keeps what the session hands to the network.
class WireEngine : public Engine {
public:
    // Copies in the order sent, ACKs included, so back() is the session's latest message and
    // size() counts everything sent. Copy an element before driving the session on: a push_back
    // can reallocate and leave a reference dangling.
    std::vector<SipMessage> requests;
    std::vector<SipMessage> responses;

    void setClock(std::shared_ptr<Clock>) override {}
    void sendRequest(const SipMessage &request) override { requests.push_back(request); }
    void sendResponse(const SipMessage &response) override { responses.push_back(response); }
    // Yields no events; the tests pass responses straight to receiveResponse() or
    // answerChallenge().
    void poll(std::vector<EngineEvent> &) override {}
    bool isReachable() const override { return true; }
    std::string contactHost(const std::string &transport) const override {
        // A different port for each transport lets a Contact show which one was asked for. The
        // match is case-sensitive, and any other string, the empty one included, gets 5060.
        return transport == "tcp" ? "192.0.2.1:5062" : transport == "tls" ? "192.0.2.1:5061" : "192.0.2.1:5060";
    }
};

inline SipMessage wire(const std::string &text) {
    const auto message = SipMessage::parse(text);
    // qFatal ends the process, so the dereference below never meets an empty result.
    if (!message)
        qFatal("bad wire text in the test");
    return *message;
}

inline std::string branchOf(const SipMessage &message) {
    const std::string via = message.header("Via");
    const auto pos = via.find("branch=");
    // The 7 is the length of "branch=". For "branch=z9;rport" pos is 0 and ';' is at 9, so 2
    // characters are taken: "z9". With no ';' the unsigned count comes out huge and substr stops
    // at the end of the string.
    return pos == std::string::npos ? std::string() : via.substr(pos + 7, via.find(';', pos + 7) - pos - 7);
}

inline std::vector<std::string> routesOf(const SipMessage &message) {
    std::vector<std::string> out;
    // Flattens all Route headers into one list, header order first and then the order within each
    // header.
    for (const auto &header : message.headers("Route"))
        for (const auto &value : SipMessage::listValues(header))
            out.push_back(value);
    return out;
}

inline QStringList qt(const std::vector<std::string> &values) {
    QStringList out;
    for (const auto &value : values)
        out << QString::fromStdString(value);
    return out;
}

// Lowercase hex text, the form in which a digest answer nests one hash inside the next.
inline std::string md5(const std::string &text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

// The parameter of a Digest Authorization value, quotes removed.
inline std::string digestParam(const std::string &value, const std::string &name) {
    // The name must follow a space or a comma, so looking for "nonce" does not stop inside
    // "cnonce=".
    const auto pos = value.find(' ' + name + '=') != std::string::npos ? value.find(' ' + name + '=')
                                                                        : value.find(',' + name + '=');
    // A missing parameter and an empty one both give an empty string; a test that needs the
    // parameter has to check for that.
    if (pos == std::string::npos)
        return {};
    // Skips the separator, the name and '='. For " nc=00000001" that is 2 + 2 = 4 characters.
    std::string rest = value.substr(pos + name.size() + 2);
    // For "p1" in quotes the closing quote is at index 3, so 2 characters are taken from index 1.
    if (!rest.empty() && rest.front() == '"')
        return rest.substr(1, rest.find('"', 1) - 1);
    // An unquoted value ends at the next comma, or at the end of the text when none follows.
    return rest.substr(0, rest.find(','));
}

// Alice's stored credential (her password or HA1, and an authentication user ID when given),
// as the account hands it over; generation counts the store's changes.
inline ChallengeAnswer::Keyring alicesKeyring(const std::string &password, const std::string &ha1 = {},
                                              const std::string &userid = {}, int64_t generation = 1) {
    ChallengeAnswer::Keyring keyring;
    keyring.user = "alice";
    keyring.domain = "atlanta.example.com";
    // refusedCredentialIsNotSentAgain passes 2 along with a new password and expects it to be
    // tried although the first one was refused.
    keyring.generation = generation;
    // The values are positional: user ID, password and HA1 are all strings, so swapping two would
    // still compile.
    keyring.credentials.push_back({"alice", userid, password, ha1, {}, {}, {}});
    return keyring;
}

// Alice calls Bob (RFC 3261 section 24.2), through the account's outbound proxy when given.
inline std::unique_ptr<InviteSession> aliceCalls(WireEngine &engine, std::vector<std::string> accountRoutes = {},
                                                 bool anonymous = false) {
    InviteSession::Setup setup;
    setup.local = Address::parse("\"Alice\" <sip:alice@atlanta.example.com>");
    setup.remote = Address::parse("\"Bob\" <sip:bob@biloxi.example.com>");
    setup.routes = std::move(accountRoutes);
    setup.contactUser = "alice";
    setup.anonymous = anonymous;
    // WireEngine doesn't override this, so the session comes from the real Engine and only its
    // traffic is captured.
    auto session = engine.createInviteSession(setup);
    // The INVITE is already in engine.requests when this function returns, so callers read it with
    // back().
    session->invite("v=0\r\n", "ua", {}, {});
    return session;
}

// Bob's answer to Alice's INVITE as written by hand, with the headers given.
inline SipMessage bobAnswers(const SipMessage &invite, int code, const std::string &phrase,
                             const std::string &headers, const std::string &body = {}) {
    std::string text = "SIP/2.0 " + std::to_string(code) + ' ' + phrase + "\r\n";
    // Via, From, Call-ID and CSeq number are copied from the request passed in. After a challenge,
    // pass the repeated INVITE, or the answer will belong to the earlier one.
    text += "Via: " + invite.header("Via") + "\r\n";
    text += "From: " + invite.header("From") + "\r\n";
    // The fixed tag places every answer built here in the same dialog.
    text += "To: \"Bob\" <sip:bob@biloxi.example.com>;tag=a6c85cf\r\n";
    text += "Call-ID: " + invite.callId() + "\r\n";
    // The method is fixed, so answers to BYE, UPDATE or INFO have to be written separately.
    text += "CSeq: " + std::to_string(invite.cseqNumber()) + " INVITE\r\n";
    // Each header given must end with CRLF, or the next line runs into it.
    text += headers;
    if (!body.empty())
        text += "Content-Type: application/sdp\r\n";
    // Counts the bytes of the body, so "v=0" with its CRLF gives 5; the empty line after it ends
    // the headers.
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return wire(text);
}

// Bob calls Alice through two record-routing proxies (RFC 3261 section 16.12.1.1 style).
inline const char *kIncomingInvite = "INVITE sip:alice@192.0.2.1:5060 SIP/2.0\r\n"
                                     "Via: SIP/2.0/UDP p2.example.com;branch=z9hG4bK2d4790.1\r\n"
                                     "Via: SIP/2.0/UDP p1.example.com;branch=z9hG4bK77ef4c2312983.1\r\n"
                                     "Via: SIP/2.0/UDP pc33.biloxi.example.com;branch=z9hG4bKnashds8\r\n"
                                     "Max-Forwards: 68\r\n"
                                     "Record-Route: <sip:p2.example.com;lr>\r\n"
                                     "Record-Route: <sip:p1.example.com;lr>\r\n"
                                     "To: Alice <sip:alice@atlanta.example.com>\r\n"
                                     "From: Bob <sip:bob@biloxi.example.com>;tag=1928301774\r\n"
                                     "Call-ID: a84b4c76e66710@pc33.biloxi.example.com\r\n"
                                     "CSeq: 314159 INVITE\r\n"
                                     "Contact: <sip:bob@pc33.biloxi.example.com>\r\n"
                                     "Content-Type: application/sdp\r\n"
                                     "Content-Length: 5\r\n"
                                     "\r\n"
                                     "v=0\r\n";

inline std::unique_ptr<InviteSession> bobCalls(WireEngine &engine, const std::string &text = kIncomingInvite) {
    InviteSession::Setup setup;
    // Text that the parser refuses stops the run in wire() and never reaches the session.
    setup.invite = wire(text);
    return engine.createInviteSession(setup);
}

// Qt Test finds the cases through the private slots, and a slot named like a case plus "_data"
// supplies its rows. The class holds no state of its own.
class TestInviteSession : public QObject {
    Q_OBJECT

private slots:
    void incomingDialogKeepsRecordRouteInOrder();
    void outgoingRouteSetIsReversed_data();
    void outgoingRouteSetIsReversed();
    void accountRoutesOnlyBeforeTheDialog();
    void earlyDialogTakesTheProvisionalRouteSet();
    void reInviteRefreshesTheRemoteTarget();
    void cseqNumbers();
    void ackForTwoHundredOnly_data();
    void ackForTwoHundredOnly();
    void glareIsAnswered491();
    void cancelMirrorsTheInvite();
    void challengedInviteCarriesCredentials_data();
    // Runs once for each row; where the row leaves the expected response empty, it is computed
    // from the cnonce sent.
    void challengedInviteCarriesCredentials();
    void challengedDialogRequestAnsweredOnce_data();
    // The re-INVITE rows end at the ACK; the others go on to a second challenge and expect no
    // further request.
    void challengedDialogRequestAnsweredOnce();
    // Each nonce is "n" plus the number of requests so far. The INVITE, its first answer, the
    // stale retry and the 407 answer make four, so the new password answers "n4" and brings the
    // count to 5.
    void refusedCredentialIsNotSentAgain();
    // w1 is an ordinary challenge, w2 and w3 are stale ones, and w4 is turned down, leaving 1 + 3
    // = 4 requests.
    void staleNonceAnsweredTwiceInARow();
    // The CSeq runs 1, then 2 after the 407 and 3 after the 401, while the proxy's nonce count
    // goes from 1 to 2.
    void registrarAndProxyAnsweredTogether();
    void offerAnswerState();
    void anonymousStaysAnonymous();
    void incomingInviteThatDoesNotParse();
    void requestsMatchedByBothTags_data();
    void requestsMatchedByBothTags();
    void reasonAndReplacesEscaped();
    void requestsInFlightKeptByCSeq();
    void contactOnTheTransportOfTheRequest();
    void redirectionTargets_data();
    void redirectionTargets();
    void forkedAnswerEndedOnce();
    void updateOnlyToPeersThatAllowIt();
    void contactRewrittenForTheTransportUsed_data();
    void contactRewrittenForTheTransportUsed();
};
