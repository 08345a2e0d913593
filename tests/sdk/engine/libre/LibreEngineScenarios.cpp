// The sipp scenarios of the real engine's interop test, and the message pieces they share.
#include "LibreEngineScenarios.h"

#include "tests/sdk/engine/PidfExamples.h"

using namespace Qt::StringLiterals;

namespace {
// A <send> of sipp's answer to the last request it received, without a body: that request's
// Via, From, To (with sipp's tag when tagged), Call-ID and CSeq, then the extra header lines.
QString echoed(const QString &status, bool tagged = false, const QString &extra = {}) {
    // The [last_...] keywords make sipp copy those header lines from the message it received last,
    // so the call belongs right after the recv it answers. The tag is glued to the end of
    // [last_To:], so tagged is for a request whose To has no tag yet, such as a first INVITE, a
    // SUBSCRIBE or a CANCEL; a request inside the dialog already brings the tag, and a second one
    // would spoil the header. Each line in extra must end with its own line break, because
    // Content-Length follows directly.
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status + u"\n[last_Via:]\n[last_From:]\n[last_To:]"_s +
           (tagged ? u";tag=[pid]SIPpTag01[call_number]"_s : QString()) + u"\n[last_Call-ID:]\n[last_CSeq:]\n"_s +
           extra + u"Content-Length: 0\n\n]]></send>\n"_s;
}


// The caller's ACK of the answer, in the dialog the answer made.
QString callerAck() {
    // [next_url] and [routes] come from the Contact and Record-Route of the 200, which sipp stores
    // only if the recv of that 200 has rrs="true". From repeats the tag the INVITE was sent with,
    // and [last_To:] brings the callee's tag from the 200. The CSeq number stays 1, because an ACK
    // takes the number of the INVITE it confirms.
    return uR"(  <send><![CDATA[
ACK [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
[routes]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
)"_s;
}

// The caller's BYE in that dialog, and the 200 it waits for.
QString callerBye() {
    // No response follows an ACK, so [last_To:] still comes from the 200 to the INVITE and carries
    // the callee's tag. The BYE is a new request in the dialog, so its CSeq goes up to 2. With
    // retrans, sipp repeats it over UDP, starting after 500 ms, until the 200 arrives.
    return uR"(  <send retrans="500"><![CDATA[
BYE [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
[routes]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 2 BYE
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200" crlf="true"/>
)"_s;
}

// What sipp offers or answers: static PCMU alone, without rtpmap, as RFC 3551 allows.
QString sdp(const QString &direction = u"sendrecv"_s) {
    // The text ends with its own line break, so the scenarios close the CDATA right behind it.
    // sipp fills in [media_port], and the [len] in the headers around it counts this body,
    // whatever the direction adds.
    return u"v=0\r\no=sipp 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio [media_port] RTP/AVP 0\r\na="_s + direction + u"\r\n"_s;
}

// The 200 to an INVITE inside a running dialog. Unlike the first answer in answeringScenario it
// adds no tag, because the To it copies already has one.
QString answer(const QString &direction = u"sendrecv"_s) {
    return uR"(<send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp(direction) + u"]]></send>\n"_s;
}
} // namespace

// Made by splicing two more INVITE exchanges into answeringScenario, between its ACK and its BYE.
QString holdingScenario() {
    QString scenario = answeringScenario();
    // This must match the line in answeringScenario character for character, leading spaces
    // included. If it doesn't, replace() changes nothing and the result is a plain answered call
    // without a hold.
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
    // The first re-INVITE is answered recvonly, the counterpart of a sendonly offer, and the
    // second sendrecv, so media flows both ways again. Each answer waits for its own ACK before
    // the next request is expected. The BYE line goes back in at the end because replace() removes
    // what it matched.
    scenario.replace(bye, u"  <recv request=\"INVITE\"/>\n"_s + answer(u"recvonly"_s) +
                              u"  <recv request=\"ACK\" crlf=\"true\"/>\n  <recv request=\"INVITE\"/>\n"_s + answer() +
                              u"  <recv request=\"ACK\" crlf=\"true\"/>\n"_s + bye);
    return scenario;
}

QString transferredScenario() {
    QString scenario = answeringScenario();
    // The same splice point as in holdingScenario, with the same need for an exact match.
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
    // The NOTIFY runs against the direction of the REFER, so the two identities swap: the REFER's
    // To becomes From and its From becomes To, tags included. The captured text starts right after
    // the colon, hence no space in "From:[$self]". CSeq 2 is free to choose, because each side of
    // a dialog numbers its own requests. [next_url] works here because answeringScenario receives
    // the INVITE with rrs="true". The Reference element counts as a use of target; sipp refuses a
    // scenario with a variable that is assigned and never used.
    scenario.replace(bye, uR"(  <recv request="REFER">
    <action>
      <ereg regexp="carol@127.0.0.1" search_in="hdr" header="Refer-To:" check_it="true" assign_to="target"/>
      <ereg regexp=".*" search_in="hdr" header="From:" assign_to="peer"/>
      <ereg regexp=".*" search_in="hdr" header="To:" assign_to="self"/>
    </action>
  </recv>
  <Reference variables="target"/>
)"_s + echoed(u"202 Accepted"_s) + uR"(
  <send retrans="500"><![CDATA[
NOTIFY [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
[routes]
From:[$self]
To:[$peer]
Call-ID: [call_id]
CSeq: 2 NOTIFY
Max-Forwards: 70
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Event: refer
Subscription-State: terminated;reason=noresource
Content-Type: message/sipfrag
Content-Length: [len]

SIP/2.0 200 OK
]]></send>
  <recv response="200"/>
)"_s + bye);
    return scenario;
}

QString infoDigitScenario() {
    QString scenario = answeringScenario();
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
    // With check_it the call fails as soon as a pattern is missing, so an INFO of another content
    // type or with another digit never gets its 200. Both variables exist just for that check and
    // are therefore listed in Reference.
    scenario.replace(bye, uR"(  <recv request="INFO">
    <action>
      <ereg regexp="application/dtmf-relay" search_in="hdr" header="Content-Type:" check_it="true" assign_to="kind"/>
      <ereg regexp="Signal=5" search_in="body" check_it="true" assign_to="digit"/>
    </action>
  </recv>
  <Reference variables="kind,digit"/>
)"_s + echoed(u"200 OK"_s) + bye);
    return scenario;
}

QString cancelledScenario() {
    // The INVITE's sequence number has to be captured at once, because the CANCEL becomes the last
    // message and its CSeq line names CANCEL. The first variable takes the whole match and the
    // second the group: "CSeq: 7 INVITE" gives whole that text and cseq "7", from which the 487
    // writes "CSeq: 7 INVITE". The other [last_...] lines still fit, since a CANCEL repeats the
    // INVITE's top Via, From, To and Call-ID. The CANCEL gets its own 200 first, then the INVITE
    // its final answer.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="cancelled">
  <recv request="INVITE">
    <action><ereg regexp="CSeq: *([0-9]+) INVITE" search_in="msg" check_it="true" assign_to="whole,cseq"/></action>
  </recv>
  <Reference variables="whole"/>
)"_s + echoed(u"180 Ringing"_s, true, u"Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>\n"_s) + uR"(
  <recv request="CANCEL"/>
)"_s + echoed(u"200 OK"_s, true) + uR"(
  <send><![CDATA[
SIP/2.0 487 Request Terminated
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
CSeq: [$cseq] INVITE
Content-Length: 0

]]></send>
  <recv request="ACK"/>
</scenario>
)"_s;
}

QString crossedScenario() {
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="crossed">
  <recv request="INVITE">
    <action>
      <ereg regexp="CSeq: *([0-9]+) INVITE" search_in="msg" check_it="true" assign_to="whole,cseq"/>
      <ereg regexp="Record-Route: *.sip:[^>]*." search_in="msg" check_it="true" assign_to="rr"/>
    </action>
  </recv>
  <Reference variables="whole"/>
)"_s + echoed(u"180 Ringing"_s, true, u"[$rr]\nContact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>\n"_s) + uR"(
  <recv request="CANCEL"/>
)"_s + echoed(u"200 OK"_s, true) + uR"(
  <send retrans="500"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
CSeq: [$cseq] INVITE
[$rr]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp() + uR"(]]></send>
  <recv request="ACK" crlf="true"/>
  <recv request="BYE"/>
)"_s + echoed(u"200 OK"_s) + uR"(</scenario>
)"_s;
}

QString mailboxScenario() {
    // The two NOTIFYs share Call-ID and sender tag; what sets them apart is the To tag, "notours"
    // against the one captured from the SUBSCRIBE's From. Their counts differ too, 9/9 and 2/8, so
    // a client that took the wrong one would show it. In the withdrawal's pattern a non-digit must
    // follow the zero: "Expires: 0" at the end of its line matches, "Expires: 3600" doesn't. The
    // last 200 is untagged because that SUBSCRIBE already names the dialog.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="mailbox">
  <recv request="SUBSCRIBE" rrs="true">
    <action>
      <ereg regexp="^ *message-summary" search_in="hdr" header="Event:" check_it="true" assign_to="event"/>
      <ereg regexp="application/simple-message-summary" search_in="hdr" header="Accept:" check_it="true" assign_to="accept"/>
      <ereg regexp=".*" search_in="hdr" header="From:" assign_to="subscriber"/>
    </action>
  </recv>
  <Reference variables="event,accept"/>
)"_s + echoed(u"200 OK"_s, true, u"Contact: <sip:mwi@[local_ip]:[local_port];transport=[transport]>\nExpires: 3600\n"_s) + uR"(
  <send retrans="500"><![CDATA[
NOTIFY [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:mwi@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]
To: <sip:alice@127.0.0.1>;tag=notours
Call-ID: [call_id]
CSeq: 1 NOTIFY
Max-Forwards: 70
Contact: <sip:mwi@[local_ip]:[local_port];transport=[transport]>
Event: message-summary
Subscription-State: active;expires=3600
Content-Type: application/simple-message-summary
Content-Length: [len]

Messages-Waiting: yes
Voice-Message: 9/9 (9/9)
]]></send>
  <recv response="481"/>
  <send retrans="500"><![CDATA[
NOTIFY [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:mwi@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]
To: [$subscriber]
Call-ID: [call_id]
CSeq: 2 NOTIFY
Max-Forwards: 70
Contact: <sip:mwi@[local_ip]:[local_port];transport=[transport]>
Event: message-summary
Subscription-State: active;expires=3600
Content-Type: application/simple-message-summary
Content-Length: [len]

Messages-Waiting: yes
Message-Account: sip:alice@127.0.0.1
Voice-Message: 2/8 (0/2)
]]></send>
  <recv response="200"/>
  <recv request="SUBSCRIBE">
    <action>
      <ereg regexp="Expires: *0[^0-9]" search_in="msg" check_it="true" assign_to="withdrawn"/>
    </action>
  </recv>
  <Reference variables="withdrawn"/>
)"_s + echoed(u"200 OK"_s, false, u"Expires: 0\n"_s) + uR"(</scenario>
)"_s;
}

namespace {
// One NOTIFY of presence in the dialog the SUBSCRIBE made, with that body, and the 200 to it.
QString presenceNotify(int cseq, const QString &body) {
    // The scenario around it must have captured subscriber and received the SUBSCRIBE with
    // rrs="true", and cseq must rise from one call to the next. The body sits inside CDATA, so
    // sipp doesn't parse its XML, but it must not contain the CDATA end mark. Waiting for the 200
    // keeps the documents in order.
    return uR"(  <send retrans="500"><![CDATA[
NOTIFY [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]
To: [$subscriber]
Call-ID: [call_id]
CSeq: )"_s + QString::number(cseq) + uR"( NOTIFY
Max-Forwards: 70
Contact: <sip:bob@[local_ip]:[local_port];transport=[transport]>
Event: presence
Subscription-State: active;expires=3600
Content-Type: application/pidf+xml
Content-Length: [len]

)"_s + body + uR"(]]></send>
  <recv response="200"/>
)"_s;
}
} // namespace

// The three bodies are sent in a fixed order. The middle one says closed while its neighbours say
// open, so taking it by mistake would show as a change of state. Its entity reference has no
// declaration, which an XML parser reports as an error.
QString presentityScenario() {
    // RFC 3863 section 4.4.
    const QString extended = QString::fromUtf8(kPidfRfc3863Extended);
    // An entity no document type declares (sipp's own parser takes no declaration in a scenario).
    const QString hostile = uR"(<?xml version="1.0"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf" entity="pres:someone@example.com">
  <tuple id="t"><status><basic>closed</basic></status><note>&xxe;</note></tuple>
</presence>
)"_s;
    // RFC 4480 section 4, shortened to its tuple and person.
    const QString rpid = uR"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf"
 xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model"
 xmlns:r="urn:ietf:params:xml:ns:pidf:rpid"
 entity="pres:someone@example.com">
 <tuple id="bs35r9">
   <status>
     <basic>open</basic>
   </status>
   <dm:deviceID>urn:device:0003ba4811e3</dm:deviceID>
   <r:relationship><r:self/></r:relationship>
   <contact priority="0.8">im:someone@mobile.example.net</contact>
   <note xml:lang="en">Don't Disturb Me!</note>
   <timestamp>2005-10-27T16:49:29Z</timestamp>
 </tuple>
 <dm:person id="p1">
   <r:activities from="2005-05-30T12:00:00+05:00" until="2005-05-30T17:00:00+05:00">
     <r:note>Far away</r:note>
     <r:away/>
   </r:activities>
   <r:mood><r:angry/><r:other>brooding</r:other></r:mood>
   <r:status-icon>http://example.com/play.gif</r:status-icon>
   <dm:note>Scoring 120</dm:note>
 </dm:person>
</presence>
)"_s;
    // The backslash in the raw string reaches the regular expression, where it makes the plus sign
    // literal. All three NOTIFYs expect a 200, the document to be ignored included: the request is
    // accepted even if its content isn't used. event2 checks that the withdrawal names the same
    // event package as the subscription.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="presentity">
  <recv request="SUBSCRIBE" rrs="true">
    <action>
      <ereg regexp="^ *presence" search_in="hdr" header="Event:" check_it="true" assign_to="event"/>
      <ereg regexp="application/pidf\+xml" search_in="hdr" header="Accept:" check_it="true" assign_to="accept"/>
      <ereg regexp="sip:bob@127.0.0.1" search_in="hdr" header="To:" check_it="true" assign_to="to"/>
      <ereg regexp=".*" search_in="hdr" header="From:" assign_to="subscriber"/>
    </action>
  </recv>
  <Reference variables="event,accept,to"/>
)"_s + echoed(u"200 OK"_s, true, u"Contact: <sip:bob@[local_ip]:[local_port];transport=[transport]>\nExpires: 3600\n"_s) +
           presenceNotify(1, extended) + presenceNotify(2, hostile) + presenceNotify(3, rpid) + uR"(
  <recv request="SUBSCRIBE">
    <action>
      <ereg regexp="Expires: *0[^0-9]" search_in="msg" check_it="true" assign_to="withdrawn"/>
      <ereg regexp="^ *presence" search_in="hdr" header="Event:" check_it="true" assign_to="event2"/>
    </action>
  </recv>
  <Reference variables="withdrawn,event2"/>
)"_s + echoed(u"200 OK"_s, false, u"Expires: 0\n"_s) + uR"(</scenario>
)"_s;
}

QString pagerRecipientScenario() {
    // check_it_inverse turns the test round: the call fails if a Contact header is found. The ".*"
    // before "ber" accepts whatever bytes stand there, so the pattern itself stays plain ASCII.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="pager-recipient">
  <recv request="MESSAGE">
    <action>
      <ereg regexp="^ *text/plain" search_in="hdr" header="Content-Type:" check_it="true" assign_to="type"/>
      <ereg regexp="sip:alice@127.0.0.1" search_in="hdr" header="From:" check_it="true" assign_to="from"/>
      <ereg regexp="Hello from alice, .*ber den Proxy" search_in="body" check_it="true" assign_to="text"/>
      <ereg regexp="Contact:" search_in="msg" check_it_inverse="true" assign_to="contact"/>
    </action>
  </recv>
  <Reference variables="type,from,text,contact"/>
)"_s + echoed(u"200 OK"_s, true) + uR"(</scenario>
)"_s;
}

QString pagerSenderScenario() {
    // %1 is the CSeq number, %2 the content type and %3 the body. They are filled by one arg()
    // call with three strings, so a percent sign in one value isn't taken for the place of
    // another.
    const QString message = uR"(  <send retrans="500"><![CDATA[
MESSAGE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@127.0.0.1>
Call-ID: [call_id]
CSeq: %1 MESSAGE
Max-Forwards: 70
Content-Type: %2
Content-Length: [len]

%3]]></send>
)"_s;
    // Both messages go out under one Call-ID, so the second needs the higher CSeq. It is sent only
    // after the first got its 200, and any final answer but 415 to it fails the scenario.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="pager-sender">
)"_s + message.arg(u"1"_s, u"text/plain;charset=UTF-8"_s, u"Hello alice, from sipp"_s) +
           uR"(  <recv response="200"/>
)"_s + message.arg(u"2"_s, u"application/octet-stream"_s, u"binary"_s) + uR"(  <recv response="415"/>
</scenario>
)"_s;
}

// Also the base of holdingScenario, transferredScenario and infoDigitScenario, which search it for
// its BYE line. That line has to keep its exact spelling and occur once, or those three change
// without an error.
QString answeringScenario() {
    // Nothing is received between the 180 and the 200, so the [last_...] lines of both come from
    // the INVITE, and both add the same tag and so belong to one dialog. Copying Record-Route into
    // them gives the caller the route through the proxy for its ACK and BYE.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="answer">
  <recv request="INVITE" crlf="true" rrs="true"/>
)"_s + echoed(u"180 Ringing"_s, true, u"[last_Record-Route:]\nContact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>\n"_s) + uR"(
  <send retrans="500"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
[last_Record-Route:]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp() + uR"(]]></send>
  <recv request="ACK" crlf="true"/>
  <recv request="BYE"/>
)"_s + echoed(u"200 OK"_s) + uR"(</scenario>
)"_s;
}

QString callingScenario() {
    // The provisional answers are optional, so the call also works if one is missing. rrs on the
    // 200 stores the target and route that callerAck and callerBye use.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="call">
  <send retrans="500"><![CDATA[
INVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp() + uR"(]]></send>
  <recv response="100" optional="true"/>
  <recv response="180" optional="true"/>
  <recv response="200" rtd="true" rrs="true"/>
)"_s + callerAck() + uR"(  <pause milliseconds="300"/>
)"_s + callerBye() + uR"(</scenario>
)"_s;
}

QString withheldAckScenario(bool acked) {
    QString scenario = uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="withheld ack">
  <send retrans="500"><![CDATA[
INVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp() + uR"(]]></send>
  <recv response="100" optional="true"/>
  <recv response="180" optional="true"/>
  <recv response="200" rrs="true"/>
)"_s;
    // Without an ACK the callee has to end the session itself, so the BYE comes from its side and
    // sipp only answers it.
    if (!acked)
        return scenario + u"  <recv request=\"BYE\"/>\n"_s + echoed(u"200 OK"_s) + u"</scenario>\n"_s;
    // By SIP's default timers an unacknowledged 200 is repeated after 500 ms, so a wait of 1500 ms
    // lets the callee resend before the ACK arrives. The second pause leaves the session up for a
    // while after the late ACK, before the BYE.
    return scenario + uR"(  <pause milliseconds="1500"/>
)"_s + callerAck() + uR"(  <pause milliseconds="1500"/>
)"_s + callerBye() + uR"(</scenario>
)"_s;
}

QString repeatedAnswerScenario() {
    // Built from values captured out of the INVITE, because after the first ACK the [last_...]
    // lines would copy that ACK, with its CSeq method. All three sends use this one text and so
    // are the same answer.
    const QString ok = uR"(  <send><![CDATA[
SIP/2.0 200 OK
Via:[$via]
From:[$from]
To:[$to];tag=[pid]SIPpTag01[call_number]
Call-ID:[$callid]
CSeq:[$cseq]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp() + u"]]></send>\n"_s;
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="answer again">
  <recv request="INVITE" crlf="true">
    <action>
      <ereg regexp=".*" search_in="hdr" header="Via:" assign_to="via"/>
      <ereg regexp=".*" search_in="hdr" header="From:" assign_to="from"/>
      <ereg regexp=".*" search_in="hdr" header="To:" assign_to="to"/>
      <ereg regexp=".*" search_in="hdr" header="Call-ID:" assign_to="callid"/>
      <ereg regexp=".*" search_in="hdr" header="CSeq:" assign_to="cseq"/>
    </action>
  </recv>
)"_s + echoed(u"180 Ringing"_s, true, u"Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>\n"_s) +
           ok + u"  <recv request=\"ACK\"/>\n  <pause milliseconds=\"300\"/>\n"_s + ok +
           u"  <recv request=\"ACK\"/>\n  <pause milliseconds=\"300\"/>\n"_s + ok +
           u"  <recv request=\"ACK\"/>\n  <recv request=\"BYE\"/>\n"_s + echoed(u"200 OK"_s) +
           u"</scenario>\n"_s;
}
