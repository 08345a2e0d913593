// Calls and messages from a gateway that names the caller by a tel: URI (RFC 3966), as PSTN
// gateways and carriers do: sipp sends them through kamailio, which hands them to the real
// engine over the transport it registered on (UDP, TCP, TLS). The call rings and the message
// arrives with the number as the caller's user part and the gateway's display name.
#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// What the application hears: the incoming call and the messages received.
class Arrivals : public CoreListener {
public:
    // Keeps the call itself, not just a flag, so the test can read its address and accept it
    // later. The released flag is set by whichever call ends, which is enough because the scenario
    // places a single call.
    void onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call, Call::State state,
                            const std::string &) override {
        if (state == Call::State::IncomingReceived)
            incoming = call;
        if (state == Call::State::Released)
            released = true;
    }
    void onMessageReceived(const std::shared_ptr<Core> &, const std::shared_ptr<ChatRoom> &,
                           const std::shared_ptr<ChatMessage> &message) override {
        // Each arrival is appended, so a message delivered twice shows up as a size of 2.
        messages.push_back(message);
    }
    std::shared_ptr<Call> incoming;
    bool released = false;
    std::vector<std::shared_ptr<ChatMessage>> messages;
};

// The gateway: an INVITE from the number, answered and hung up, then a MESSAGE from it outside
// the dialog (no To tag; the call's Call-ID, by which sipp finds the answer).
QString gatewayScenario() {
    // The same text goes into all four requests, and sipp fills in [pid] and [call_number], so the
    // tag stays the same for the whole call. The display name has spaces where the URI has
    // hyphens, which lets the test tell which of the two a value came from.
    const QString from = u"From: \"+1 555 123 4567\" <tel:+1-555-123-4567>;tag=[pid]gw[call_number]\n"_s;
    const QString sdp = u"v=0\no=gw 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
                        "m=audio [media_port] RTP/AVP 0\na=sendrecv\n"_s;
    // The 100 and 180 are optional but the 200 is not, so sipp waits here until the test accepts
    // the call. rrs="true" stores the Record-Route of that 200, from which [routes] and [next_url]
    // lead the ACK and BYE back through the proxy. The CSeq runs 1 for INVITE and ACK, 2 for BYE,
    // 3 for MESSAGE.
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="gateway">
  <send retrans="500"><![CDATA[
INVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
)"_s + from + uR"(To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:gw@[local_ip]:[local_port];transport=[transport]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp + uR"(]]></send>
  <recv response="100" optional="true"/>
  <recv response="180" optional="true"/>
  <recv response="200" rtd="true" rrs="true"/>
  <send><![CDATA[
ACK [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
[routes]
)"_s + from + uR"([last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
  <pause milliseconds="300"/>
  <send retrans="500"><![CDATA[
BYE [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
[routes]
)"_s + from + uR"([last_To:]
Call-ID: [call_id]
CSeq: 2 BYE
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200" crlf="true"/>
  <pause milliseconds="300"/>
  <send retrans="500"><![CDATA[
MESSAGE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
)"_s + from + uR"(To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 3 MESSAGE
Max-Forwards: 70
Content-Type: text/plain
Content-Length: [len]

Call me back]]></send>
  <recv response="200"/>
</scenario>
)"_s;
}

} // namespace

class TestLibreGatewayNumbers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void callAndMessageFromNumber_data();
    void callAndMessageFromNumber();

private:
    // Holds the certificates and one subfolder per transport; everything in it is deleted with the
    // test object.
    QTemporaryDir m_folder;
    TestCertificates m_certificates;
};

// Runs once before the rows, which share these certificates; a failure here keeps the rows from
// running.
void TestLibreGatewayNumbers::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreGatewayNumbers::callAndMessageFromNumber_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

void TestLibreGatewayNumbers::callAndMessageFromNumber() {
    QFETCH(QString, transport);
    // A folder per row, such as gateway-udp, keeps one row's server and sipp files apart from the
    // next one's.
    const QString folder = m_folder.path() + u"/gateway-"_s + transport;
    QVERIFY(QDir().mkpath(folder));
    // Declared before the core, so it is destroyed after the guard below has stopped the core.
    KamailioServer kamailio;
    QVERIFY2(kamailio.start(folder, {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                            m_certificates.serverKey()),
             qPrintable(kamailio.error()));
    auto journal = std::make_shared<EngineJournal>();
    journal->startListening();
    auto core = journal->startedCore(m_certificates.caFile());
    // The SDK's log goes to the output of a failed run.
    const auto stopCore = qScopeGuard([&] { journal->stop(core); });
    QVERIFY(core);
    auto arrivals = std::make_shared<Arrivals>();
    core->addListener(arrivals);
    auto account = kamailio.addLine(*core, transport, 300);
    QVERIFY(account);
    // Turns the core before each look at the condition, since its state changes only reach the
    // listener that way; gives false after 30 s.
    auto iterated = [&](auto condition) {
        return QTest::qWaitFor(
            [&] {
                core->iterate();
                return condition();
            },
            30000);
    };
    // The server can pass the INVITE on to alice only once her contact is registered, so sipp must
    // not start earlier.
    QVERIFY(iterated([&] { return account->getState() == RegistrationState::Ok; }));

    SippPeer sipp;
    // The row's transport is not handed to sipp: it varies the leg between the server and the
    // engine.
    QVERIFY2(sipp.start(folder, gatewayScenario(), u"127.0.0.1:"_s + QString::number(kamailio.port())),
             qPrintable(sipp.error()));
    // Also ends when sipp quits, so a failed scenario shows at once instead of after 30 s; the
    // next check tells the two outcomes apart.
    QVERIFY2(iterated([&] { return arrivals->incoming != nullptr || !sipp.isRunning(); }),
             qPrintable(sipp.messages()));
    QVERIFY2(arrivals->incoming, qPrintable(sipp.output() + sipp.messages()));
    const auto caller = arrivals->incoming->getRemoteAddress();
    QVERIFY(caller);
    QCOMPARE(caller->getScheme(), std::string("tel"));
    // The hyphens are visual separators in RFC 3966 and are dropped: +1-555-123-4567 becomes
    // +15551234567, while the display name keeps its spaces.
    QCOMPARE(caller->getUsername(), std::string("+15551234567"));
    QCOMPARE(caller->getDisplayName(), std::string("+1 555 123 4567"));
    QCOMPARE(caller->asStringUriOnly(), std::string("tel:+15551234567"));
    // Sends the 200 that the scenario waits for; sipp then acknowledges, pauses 300 ms and hangs
    // up, which leads to Released.
    QCOMPARE(arrivals->incoming->accept(), 0);
    QVERIFY(iterated([&] { return arrivals->released; }));
    QVERIFY(iterated([&] { return !arrivals->messages.empty() || !sipp.isRunning(); }));
    // Success means that sipp also got its 200 for the MESSAGE.
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Must come before front(), which needs a message to be there.
    QCOMPARE(arrivals->messages.size(), size_t(1));
    const auto sender = arrivals->messages.front()->getFromAddress();
    QVERIFY(sender);
    QCOMPARE(sender->asStringUriOnly(), std::string("tel:+15551234567"));
    QCOMPARE(arrivals->messages.front()->getUtf8Text(), std::string("Call me back"));
}

QTEST_GUILESS_MAIN(TestLibreGatewayNumbers)
#include "tst_LibreGatewayNumbers.moc"
