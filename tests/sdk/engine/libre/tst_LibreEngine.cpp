// The real engine against kamailio and sipp on loopback: registration over each transport,
// digest from kamailio's subscriber table, TLS trust, calls through a record-routing proxy,
// a mailbox's message-waiting notifications and instant messages both ways.
#include "sdk/CallParams.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Factory.h"
#include "sdk/PayloadType.h"
#include "sdk/MessageWaitingIndication.h"
#include "sdk/TestControl.h"
#include "sdk/TlsCertificateCheck.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>


using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
// Account events too, in order, and the call that came in last.
class Journal : public EngineJournal {
public:
    void onAccountRegistrationStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &,
                                           RegistrationState state, const std::string &) override {
        registrations.push_back(state);
    }
    void onCallStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, Call::State state,
                            const std::string &message) override {
        EngineJournal::onCallStateChanged(core, call, state, message);
        if (state == Call::State::IncomingReceived)
            incoming = call;
    }
    std::vector<RegistrationState> registrations;
    std::shared_ptr<Call> incoming;
};

QString answeringScenario();

// A <send> of sipp's answer to the last request it received, without a body: that request's
// Via, From, To (with sipp's tag when tagged), Call-ID and CSeq, then the extra header lines.
QString echoed(const QString &status, bool tagged = false, const QString &extra = {}) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status + u"\n[last_Via:]\n[last_From:]\n[last_To:]"_s +
           (tagged ? u";tag=[pid]SIPpTag01[call_number]"_s : QString()) + u"\n[last_Call-ID:]\n[last_CSeq:]\n"_s +
           extra + u"Content-Length: 0\n\n]]></send>\n"_s;
}


// The caller's ACK of the answer, in the dialog the answer made.
QString callerAck() {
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
    return u"v=0\r\no=sipp 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio [media_port] RTP/AVP 0\r\na="_s + direction + u"\r\n"_s;
}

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

// An answerer that takes a hold and a resume (re-INVITEs) before the BYE.
QString holdingScenario() {
    QString scenario = answeringScenario();
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
    scenario.replace(bye, u"  <recv request=\"INVITE\"/>\n"_s + answer(u"recvonly"_s) +
                              u"  <recv request=\"ACK\" crlf=\"true\"/>\n  <recv request=\"INVITE\"/>\n"_s + answer() +
                              u"  <recv request=\"ACK\" crlf=\"true\"/>\n"_s + bye);
    return scenario;
}

// An answerer that takes a blind transfer: REFER answered 202, then a NOTIFY in the dialog
// saying the transfer target answered (200), after which the transferor hangs up.
QString transferredScenario() {
    QString scenario = answeringScenario();
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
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

// An answerer that expects the digit 5 by INFO (application/dtmf-relay) before the BYE.
QString infoDigitScenario() {
    QString scenario = answeringScenario();
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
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

// An answerer that rings until the caller cancels, then refuses the INVITE with 487.
QString cancelledScenario() {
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

// An answerer whose 200 crosses the caller's CANCEL: it answers the CANCEL, then the INVITE
// with 200 anyway, and expects the caller to acknowledge that answer and hang up.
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

// A mailbox's notifier: accepts the SUBSCRIBE for message-summary, first tries a NOTIFY that
// names another dialog (to be refused), then notifies 2 new and 8 old voice messages in the
// subscription's dialog, and takes the withdrawal (Expires 0).
QString mailboxScenario() {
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

// A recipient of one instant message: checks its type, text and sender, and that it opens no
// dialog (no Contact), then accepts it.
QString pagerRecipientScenario() {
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

// A sender of instant messages to alice through the proxy: a text one (to be accepted), then
// one whose body is not text (to be refused with 415).
QString pagerSenderScenario() {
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
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="pager-sender">
)"_s + message.arg(u"1"_s, u"text/plain;charset=UTF-8"_s, u"Hello alice, from sipp"_s) +
           uR"(  <recv response="200"/>
)"_s + message.arg(u"2"_s, u"application/octet-stream"_s, u"binary"_s) + uR"(  <recv response="415"/>
</scenario>
)"_s;
}

struct MessageJournal : CoreListener {
    void onMessageReceived(const std::shared_ptr<Core> &, const std::shared_ptr<ChatRoom> &,
                           const std::shared_ptr<ChatMessage> &message) override {
        messages.push_back(message);
    }
    std::vector<std::shared_ptr<ChatMessage>> messages;
};

// Keeps the message-waiting indications an account reports.
struct MailboxListener : AccountListener {
    void onMessageWaitingIndicationChanged(const std::shared_ptr<Account> &,
                                           const std::shared_ptr<const MessageWaitingIndication> &mwi) override {
        indications.push_back(mwi);
    }
    std::vector<std::shared_ptr<const MessageWaitingIndication>> indications;
};

// An answerer: rings, answers, takes the ACK, then the BYE.
QString answeringScenario() {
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

// A caller: calls alice through the proxy, ACKs the answer, hangs up after a moment.
QString callingScenario() {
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

// A caller straight to the client that withholds its ACK: it ACKs only after a while (acked), or
// never and waits for the BYE that ends the unconfirmed session.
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
    if (!acked)
        return scenario + u"  <recv request=\"BYE\"/>\n"_s + echoed(u"200 OK"_s) + u"</scenario>\n"_s;
    return scenario + uR"(  <pause milliseconds="1500"/>
)"_s + callerAck() + uR"(  <pause milliseconds="1500"/>
)"_s + callerBye() + uR"(</scenario>
)"_s;
}

// An answerer whose ACKs get lost: it sends its 200 again twice after the ACK came, and wants
// an ACK for each before the BYE.
QString repeatedAnswerScenario() {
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

// The messages of sipp's message file, each with whether sipp received it.
struct SippEntry {
    bool received;
    QString text;
};
std::vector<SippEntry> sippEntries(const QString &messages) {
    std::vector<SippEntry> out;
    for (const QString &block : messages.split(u"-----------------------------------------------"_s)) {
        const qsizetype start = block.indexOf(u"\n\n"_s);
        if (start < 0)
            continue;
        const QString head = block.left(start);
        if (!head.contains(u"message received"_s) && !head.contains(u"message sent"_s))
            continue;
        out.push_back({head.contains(u"message received"_s), block.mid(start).trimmed()});
    }
    return out;
}

// How many 200s to the INVITE sipp received before the first ACK it sent (all of them when it
// sent none), and after it.
std::pair<int, int> answersAroundAck(const QString &messages) {
    int before = 0, after = 0;
    bool acked = false;
    for (const auto &entry : sippEntries(messages)) {
        if (!entry.received && entry.text.startsWith(u"ACK "_s))
            acked = true;
        if (entry.received && entry.text.startsWith(u"SIP/2.0 200"_s) && entry.text.contains(u"CSeq: 1 INVITE"_s))
            ++(acked ? after : before);
    }
    return {before, after};
}

QString spkiSha256(const QString &certificateFile) {
    QFile file(certificateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(certificates.front().publicKey().toDer(),
                                                        QCryptographicHash::Sha256).toHex());
}
} // namespace

class TestLibreEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registersOverEachTransport_data();
    void registersOverEachTransport();
    void wrongPasswordFailsOnce();
    void authUserIdOtherThanUser();
    void serverCertificateTrust_data();
    void serverCertificateTrust();
    void callThroughRecordRoutingProxy();
    void holdAndResumeThroughProxy();
    void blindTransferThroughProxy();
    void dtmfByInfo();
    void cancelBeforeAnswer();
    void answerCrossingCancel();
    void incomingCallAnsweredAndHungUpRemotely();
    void ourAnswerRetransmittedUntilAcknowledged();
    void unacknowledgedAnswerEndsTheCall();
    void retransmittedAnswerAcknowledgedAgain();
    void messageSummaryNotification();
    void instantMessageSentThroughProxy();
    void instantMessageReceivedThroughProxy();

private:
    // A core over a real engine on UDP only whose T1 is the given one; contact receives its
    // UDP address ("127.0.0.1:port").
    std::shared_ptr<Core> makeUdpCore(int t1Ms, QString &contact);
    std::shared_ptr<Account> addAccount(const QString &transport, const QString &password,
                                        const QString &authUserId = {}, bool proxyRoute = false);
    bool registered(const std::shared_ptr<Account> &account);
    bool settled(const std::shared_ptr<Account> &account);

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::unique_ptr<KamailioServer> m_kamailio;
    std::shared_ptr<Journal> m_journal;
    std::shared_ptr<Core> m_core;
};

void TestLibreEngine::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreEngine::init() {
    const QString folder = m_folder.path() + u"/kamailio-"_s + QString::fromLatin1(QTest::currentTestFunction()) +
                           u'-' + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    m_kamailio = std::make_unique<KamailioServer>();
    QVERIFY2(m_kamailio->start(folder, {{u"alice"_s, u"alicepw1"_s}, {u"agent7"_s, u"agentpw7"_s}},
                               m_certificates.serverChain(), m_certificates.serverKey()),
             qPrintable(m_kamailio->error()));
    m_journal = std::make_shared<Journal>();
    m_journal->startListening();
}

void TestLibreEngine::cleanup() {
    TlsCertificateCheck::install({});
    m_journal->stop(m_core);
    if (QTest::currentTestFailed() && m_kamailio)
        qWarning().noquote() << m_kamailio->received().join(u'\n');
    m_kamailio.reset();
}

std::shared_ptr<Core> TestLibreEngine::makeUdpCore(int t1Ms, QString &contact) {
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    options.t1Ms = t1Ms;
    auto engine = createLibreEngine(options);
    if (!engine)
        return nullptr;
    contact = QString::fromStdString(engine->contactHost("udp"));
    auto core = Core::create(realEngineConfig(m_certificates.caFile()), std::move(engine));
    core->addListener(m_journal);
    if (core->start() != 0)
        return nullptr;
    return core;
}

std::shared_ptr<Account> TestLibreEngine::addAccount(const QString &transport, const QString &password,
                                                     const QString &authUserId, bool proxyRoute) {
    return m_kamailio->addLine(*m_core, transport, 300, password, authUserId, proxyRoute);
}

// Turns the core's loop as the application's timer would, until the registration settles.
bool TestLibreEngine::settled(const std::shared_ptr<Account> &account) {
    m_core->iterate();
    const auto state = account->getState();
    return state == RegistrationState::Ok || state == RegistrationState::Failed;
}

bool TestLibreEngine::registered(const std::shared_ptr<Account> &account) {
    m_core->iterate();
    return account->getState() == RegistrationState::Ok;
}

void TestLibreEngine::registersOverEachTransport_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

void TestLibreEngine::registersOverEachTransport() {
    QFETCH(QString, transport);
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(transport, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 30000);
    QCOMPARE(account->getState(), RegistrationState::Ok);
    // kamailio saw the REGISTER on that transport and saved a Contact that names it.
    const QStringList in = m_kamailio->received();
    QVERIFY2(in.filter(u"IN REGISTER "_s + transport + u' ').size() >= 2, qPrintable(in.join(u'\n')));
    const QString output = m_kamailio->output();
    const auto saved = output.indexOf(u"SAVED "_s);
    QVERIFY2(saved >= 0, qPrintable(output));
    const QString contact = output.mid(saved, output.indexOf(u'\n', saved) - saved);
    if (transport == u"udp"_s)
        QVERIFY2(!contact.contains(u"transport="_s), qPrintable(contact));
    else
        QVERIFY2(contact.contains(u"transport="_s + transport), qPrintable(contact));
}

void TestLibreEngine::wrongPasswordFailsOnce() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"not-the-password"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 30000);
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QCOMPARE(account->getError(), Reason::Unauthorized);
    // A while later nothing more went out: one REGISTER without and one with the wrong answer.
    QTest::qWait(1500);
    m_core->iterate();
    QCOMPARE(m_kamailio->received().filter(u"IN REGISTER"_s).size(), 2);
    QCOMPARE(std::count(m_journal->registrations.begin(), m_journal->registrations.end(), RegistrationState::Failed),
             1);
}

void TestLibreEngine::authUserIdOtherThanUser() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    // alice registers with the credentials of the subscriber "agent7".
    auto account = addAccount(u"udp"_s, u"agentpw7"_s, u"agent7"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 30000);
    QCOMPARE(account->getState(), RegistrationState::Ok);
}

void TestLibreEngine::serverCertificateTrust_data() {
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<int>("check"); // 0 none, 1 refuse all, 2 accept the server's key only
    QTest::addColumn<bool>("accepted");
    QTest::newRow("chain to the configured CA") << true << 0 << true;
    QTest::newRow("unknown CA") << false << 0 << false;
    QTest::newRow("check refuses a trusted chain") << true << 1 << false;
    QTest::newRow("check accepts the pinned key of an unknown CA") << false << 2 << true;
}

void TestLibreEngine::serverCertificateTrust() {
    QFETCH(bool, trustTestCa);
    QFETCH(int, check);
    QFETCH(bool, accepted);
    const QString pin = spkiSha256(m_certificates.serverChain());
    QVERIFY(!pin.isEmpty());
    if (check == 1)
        TlsCertificateCheck::install([](const TlsPeer &) { return false; });
    else if (check == 2)
        TlsCertificateCheck::install([pin](const TlsPeer &peer) {
            return QString::fromLatin1(QByteArray::fromStdString(peer.spkiSha256).toHex()) == pin;
        });
    m_core = m_journal->startedCore(trustTestCa ? m_certificates.caFile() : m_certificates.rogueCertificate());
    QVERIFY(m_core);
    auto account = addAccount(u"tls"_s, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 60000);
    if (accepted) {
        QCOMPARE(account->getState(), RegistrationState::Ok);
    } else {
        QCOMPARE(account->getState(), RegistrationState::Failed);
        QCOMPARE(account->getError(), Reason::IOError);
        // Refused before any REGISTER reached the proxy.
        QVERIFY(m_kamailio->received().filter(u"IN REGISTER"_s).isEmpty());
    }
}

void TestLibreEngine::callThroughRecordRoutingProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-answer"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, answeringScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    // The INVITE goes through the proxy, which challenges it.
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);

    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(m_journal->reached(*m_core, Call::State::StreamsRunning), 30000);
    QVERIFY(m_journal->seen(Call::State::OutgoingRinging));
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    // sipp answered with the static type 0 and no rtpmap: PCMU is the codec agreed.
    QVERIFY(call->getCurrentParams()->getUsedAudioPayloadType());
    QCOMPARE(call->getCurrentParams()->getUsedAudioPayloadType()->getMimeType(), std::string("PCMU"));
    // Our offer as sipp received it: our address, static PCMU and PCMA, opus with its channels.
    const QString offer = sipp.messages();
    QVERIFY2(offer.contains(u"c=IN IP4 127.0.0.1"_s) && offer.contains(u"a=rtpmap:0 PCMU/8000"_s) &&
                 offer.contains(u"opus/48000/2"_s) && offer.contains(u"telephone-event/8000"_s),
             qPrintable(offer));
    // The BYE waits until the proxy has passed the ACK on, so sipp sees them in order.
    QTRY_VERIFY_WITH_TIMEOUT(!m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).isEmpty(), 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
    // INVITE twice (challenged, then answered), then the ACK of the 200 and the BYE through
    // the proxy, as its route set says; the ACK of the 407 ends in kamailio's stateless layer.
    const QStringList in = m_kamailio->received();
    QCOMPARE(in.filter(u"IN INVITE udp sip:bob@"_s).size(), 2);
    QCOMPARE(in.filter(u"IN ACK udp sip:sipp@"_s).size(), 1);
    QCOMPARE(in.filter(u"IN BYE udp sip:sipp@"_s).size(), 1);
}

void TestLibreEngine::holdAndResumeThroughProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-hold"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, holdingScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).isEmpty(), 30000);
    QCOMPARE(call->pause(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::Paused), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).size(), 2, 30000);
    QCOMPARE(call->resume(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).size(), 3, 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Both re-INVITEs went through the proxy; the hold offered send-only.
    QCOMPARE(m_kamailio->received().filter(u"IN INVITE udp sip:sipp@"_s).size(), 2);
    QVERIFY(sipp.messages().contains(u"a=sendonly"_s));
}

// A blind transfer: REFER through the proxy, the target's answer reported by NOTIFY, then our
// BYE ends the call with the transferee.
void TestLibreEngine::blindTransferThroughProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-transfer"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, transferredScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QCOMPARE(call->transferTo(Address::parse("sip:carol@127.0.0.1")), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QCOMPARE(call->getTransferState(), Call::State::Connected);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(m_kamailio->received().filter(u"IN REFER udp sip:sipp@"_s).size(), 1);
}

// A digit sent by INFO (application/dtmf-relay) when the core is set to use INFO.
void TestLibreEngine::dtmfByInfo() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-info"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, infoDigitScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    m_core->setUseRfc2833ForDtmf(false);
    m_core->setUseInfoForDtmf(true);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QCOMPARE(call->sendDtmf('5'), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN INFO udp sip:sipp@"_s).size(), 1, 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
}

void TestLibreEngine::cancelBeforeAnswer() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-cancel"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, cancelledScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::OutgoingRinging), 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY(!m_journal->seen(Call::State::StreamsRunning));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN CANCEL udp sip:bob@"_s).size(), 1, 30000);
}

// The callee's 200 crosses our CANCEL and arrives after the call was released: the answer is
// still acknowledged and the dialog it made hung up, and the call stays ended.
void TestLibreEngine::answerCrossingCancel() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-crossed"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, crossedScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::OutgoingRinging), 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    // The acknowledgement and the BYE leave from iterate(): keep it running until sipp is done.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(call->getState(), Call::State::Released);
    QVERIFY(!m_journal->seen(Call::State::StreamsRunning));
    QCOMPARE(m_core->getCallsNb(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN BYE udp sip:sipp@"_s).size(), 1, 30000);
}

void TestLibreEngine::incomingCallAnsweredAndHungUpRemotely() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);

    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-call"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, callingScenario(), u"127.0.0.1:"_s + QString::number(m_kamailio->port())),
             qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->incoming != nullptr), 30000);
    QCOMPARE(m_journal->incoming->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY(m_journal->seen(Call::State::StreamsRunning));
    QVERIFY(m_journal->seen(Call::State::End));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    const QStringList in = m_kamailio->received();
    QCOMPARE(in.filter(u"IN BYE udp"_s).size(), 1);
}

// Our 200 to an INVITE over UDP goes out again, T1 doubling, until the caller's ACK comes, and
// not after it (RFC 3261 section 13.3.1.4).
void TestLibreEngine::ourAnswerRetransmittedUntilAcknowledged() {
    QString contact;
    m_core = makeUdpCore(100, contact);
    QVERIFY(m_core);
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-late-ack"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, withheldAckScenario(true), contact), qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->incoming != nullptr), 30000);
    QCOMPARE(m_journal->incoming->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // In sipp's 1.5 s without ACK: the 200 and its copies at 100, 300, 700 and 1500 ms (the
    // last may cross the ACK); none once the ACK came.
    const auto [before, after] = answersAroundAck(sipp.messages());
    QVERIFY2(before >= 4, qPrintable(sipp.messages()));
    QVERIFY2(after <= 1, qPrintable(sipp.messages()));
    QVERIFY(m_journal->seen(Call::State::StreamsRunning));
    QCOMPARE(std::count(m_journal->calls.begin(), m_journal->calls.end(), Call::State::End), 1);
}

// A caller that never ACKs our 200: after 64*T1 the session ends with our BYE and the call is
// reported ended.
void TestLibreEngine::unacknowledgedAnswerEndsTheCall() {
    QString contact;
    m_core = makeUdpCore(100, contact);
    QVERIFY(m_core);
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-no-ack"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, withheldAckScenario(false), contact), qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->incoming != nullptr), 30000);
    auto call = m_journal->incoming;
    QCOMPARE(call->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY(m_journal->seen(Call::State::End));
    QCOMPARE(m_core->getCallsNb(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Sent again at 100, 300, 700, 1500, 3100 and 6300 ms before the BYE at 6400 ms.
    const auto [answers, afterAck] = answersAroundAck(sipp.messages());
    QVERIFY2(answers >= 6, qPrintable(sipp.messages()));
    QCOMPARE(afterAck, 0);
    int byes = 0;
    for (const auto &entry : sippEntries(sipp.messages()))
        byes += entry.received && entry.text.startsWith(u"BYE "_s);
    QCOMPARE(byes, 1);
}

// The callee's 200 comes again after our ACK (the ACK was lost on the way): each copy is
// acknowledged again and none is taken for a new answer (RFC 3261 section 13.2.2.4).
void TestLibreEngine::retransmittedAnswerAcknowledgedAgain() {
    QString contact;
    m_core = makeUdpCore(500, contact);
    QVERIFY(m_core);
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-answer-again"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, repeatedAnswerScenario()), qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    auto acksSeen = [&sipp] {
        int acks = 0;
        for (const auto &entry : sippEntries(sipp.messages()))
            acks += entry.received && entry.text.startsWith(u"ACK "_s);
        return acks;
    };
    QTRY_COMPARE_WITH_TIMEOUT((m_core->iterate(), acksSeen()), 3, 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QCOMPARE(std::count(m_journal->calls.begin(), m_journal->calls.end(), Call::State::Connected), 1);
    QCOMPARE(std::count(m_journal->calls.begin(), m_journal->calls.end(), Call::State::StreamsRunning), 1);
}

// An account with an MWI server subscribes once registered; only the notifier of its own
// dialog is heard, and the subscription is withdrawn when the server is taken away.
void TestLibreEngine::messageSummaryNotification() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-mailbox"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, mailboxScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s);
    QVERIFY(account);
    auto mailbox = std::make_shared<MailboxListener>();
    account->addListener(mailbox);
    auto params = account->getParams()->clone();
    params->setMwiServerAddress(Address::parse("sip:mwi@127.0.0.1:" + std::to_string(sipp.port())));
    QCOMPARE(account->setParams(params), 0);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !mailbox->indications.empty()), 30000);
    QCOMPARE(int(mailbox->indications.size()), 1); // the forged notification reported nothing
    const auto &mwi = mailbox->indications.front();
    QVERIFY(mwi->hasMessageWaiting());
    QCOMPARE(mwi->getAccountAddress()->asStringUriOnly(), std::string("sip:alice@127.0.0.1"));
    const auto summaries = mwi->getSummaries();
    QCOMPARE(int(summaries.size()), 1);
    QCOMPARE(summaries.front()->getContextClass(), MessageWaitingIndicationSummary::ContextClass::Voice);
    QCOMPARE(summaries.front()->getNbNew(), 2u);
    QCOMPARE(summaries.front()->getNbOld(), 8u);
    QCOMPARE(summaries.front()->getNbNewUrgent(), 0u);
    QCOMPARE(summaries.front()->getNbOldUrgent(), 2u);

    auto without = account->getParams()->clone();
    without->setMwiServerAddress(nullptr);
    QCOMPARE(account->setParams(without), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    account->removeListener(mailbox);
}

// An instant message to sipp through the proxy, which challenges it: answered with the
// account's credential, checked by sipp, Delivered once sipp accepted it.
void TestLibreEngine::instantMessageSentThroughProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-pager-recipient"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, pagerRecipientScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto room = TestControl::createChatRoom(account->getParams()->getIdentityAddress(),
                                            Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    TestControl::addChatRoom(account, room, 0);
    auto message = room->createMessageFromUtf8("Hello from alice, Ã¼" "ber den Proxy");
    message->send();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), message->getState() != ChatMessage::State::InProgress), 30000);
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);
    QTRY_VERIFY_WITH_TIMEOUT(!sipp.isRunning(), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Challenged once by the proxy, then passed on with the answer.
    QCOMPARE(m_kamailio->received().filter(u"IN MESSAGE udp sip:bob@"_s).size(), 2);
}

// sipp's instant messages reach alice through the proxy: the text one is accepted and reported
// once, the one that is not text is refused.
void TestLibreEngine::instantMessageReceivedThroughProxy() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto journal = std::make_shared<MessageJournal>();
    m_core->addListener(journal);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);

    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-pager-sender"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, pagerSenderScenario(), u"127.0.0.1:"_s + QString::number(m_kamailio->port())),
             qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    m_core->iterate();
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(int(journal->messages.size()), 1);
    QCOMPARE(journal->messages.front()->getUtf8Text(), std::string("Hello alice, from sipp"));
    QCOMPARE(journal->messages.front()->getFromAddress()->asStringUriOnly(), std::string("sip:sipp@sipp.example"));
    QCOMPARE(int(account->getChatRooms().size()), 1);
    m_core->removeListener(journal);
}

QTEST_GUILESS_MAIN(TestLibreEngine)
#include "tst_LibreEngine.moc"
