// The real engine against sipp over UDP and TCP (a Python registrar over TLS) where a peer's answer or request is valid but
// unusual: a registrar whose 200 no longer lists our binding (RFC 3261 section 10.2.4), a
// caller whose CANCEL crosses our 200 and who takes the To tag of the CANCEL's 200 for its ACK
// and BYE (section 9.2), and an OPTIONS whose From is an http: URI (RFC 4475 section 3.3.4).
// sipp checks what arrives: an answer it did not expect fails its scenario.
#include "sdk/Account.h"
#include "sdk/Factory.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/ProcessStop.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// sipp's arguments for the transport.
QStringList sippTransport(const QString &transport) {
    return transport == u"tcp"_s ? QStringList{u"-t"_s, u"t1"_s} : QStringList{};
}

// A 200 to the REGISTER just received, with the Contact lines given.
QString registerOk(const QString &contacts) {
    return u"  <send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]reg\n[last_Call-ID:]\n"
           u"[last_CSeq:]\n"_s +
           contacts + u"\nExpires: 3600\nContent-Length: 0\n\n]]></send>\n"_s;
}

// A registrar that binds our Contact as asked (2 s), then answers the refresh and the REGISTER
// after it with a 200 that lists another device's binding only.
QString bindingDroppedScenario() {
    const QString other = u"Contact: <sip:alice@198.51.100.9:5060>;expires=3600"_s;
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="binding dropped">
  <recv request="REGISTER"/>
)"_s + registerOk(u"[last_Contact:]"_s) +
           u"  <recv request=\"REGISTER\"/>\n"_s + registerOk(other) + u"  <recv request=\"REGISTER\"/>\n"_s +
           registerOk(other) + u"</scenario>\n"_s;
}

// A caller whose CANCEL crosses our 200: it takes the 200 without acknowledging it, cancels,
// checks that the CANCEL is answered 200, then acknowledges and hangs up with the To of that
// last answer, as a caller that takes the tag from the latest response does. A 481 to the BYE
// (another tag) or a 487 fails it.
QString crossedCancelScenario() {
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="cancel crossing the answer">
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

v=0
o=sipp 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
m=audio 6000 RTP/AVP 0
a=sendrecv
]]></send>
  <recv response="100" optional="true"/>
  <recv response="180" optional="true"/>
  <recv response="200"/>
  <send><![CDATA[
CANCEL sip:alice@[remote_ip]:[remote_port] SIP/2.0
[last_Via:]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 CANCEL
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200">
    <action>
      <ereg regexp="CANCEL" search_in="hdr" header="CSeq:" check_it="true" assign_to="cancelled"/>
    </action>
  </recv>
  <send><![CDATA[
ACK sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
  <pause milliseconds="500"/>
  <send retrans="500"><![CDATA[
BYE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 2 BYE
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200">
    <action>
      <ereg regexp="BYE" search_in="hdr" header="CSeq:" check_it="true" assign_to="ended"/>
    </action>
  </recv>
  <Reference variables="cancelled,ended"/>
</scenario>
)"_s;
}

// In a plain literal: moc takes the "//" of a raw one for a comment.
const QString kHttpFrom = u"<http://www.example.com>"_s;
const QString kHttpFromPattern = u"<http://www\\.example\\.com>"_s;

// An OPTIONS from an http: URI (valid: RFC 3261 allows any absolute URI in From), answered 200
// with that From.
QString httpFromOptionsScenario() {
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="options from an http uri">
  <send retrans="500"><![CDATA[
OPTIONS sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: )"_s + kHttpFrom + uR"(;tag=[pid]opt
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 OPTIONS
Max-Forwards: 70
Accept: application/sdp
Content-Length: 0

]]></send>
  <recv response="200">
    <action>
      <ereg regexp="^ *)"_s + kHttpFromPattern.toHtmlEscaped() + uR"(;tag=" search_in="hdr" header="From:" check_it="true" assign_to="from"/>
    </action>
  </recv>
  <Reference variables="from"/>
</scenario>
)"_s;
}

// The same registrar over TLS, which sipp does not speak here: Python's ssl module on a free
// port (printed first), the test's certificate for 127.0.0.1. Each REGISTER it takes is noted
// on its output as "REGISTER Call-ID CSeq-number".
const char *const kTlsRegistrar = R"(
import socket, ssl, sys
CRLF = b"\r\n"
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
other = b"Contact: <sip:alice@198.51.100.9:5060>;expires=3600"
taken = 0
while True:
    connection = context.wrap_socket(server.accept()[0], server_side=True)
    data = b""
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            break
        data += chunk
        while CRLF + CRLF in data:
            head, data = data.split(CRLF + CRLF, 1)
            lines = head.split(CRLF)
            if not lines[0].startswith(b"REGISTER "):
                continue
            kept, fields = [], {}
            for line in lines[1:]:
                name, _, value = line.partition(b":")
                key = name.strip().lower()
                fields.setdefault(key, value.strip())
                if key in (b"via", b"v", b"from", b"f", b"call-id", b"i", b"cseq"):
                    kept.append(line)
                elif key in (b"to", b"t"):
                    kept.append(line + b";tag=tlsreg")
            callid = fields.get(b"call-id", fields.get(b"i", b""))
            print("REGISTER " + callid.decode() + " " + fields[b"cseq"].split()[0].decode(), flush=True)
            contact = b"Contact: " + fields.get(b"contact", fields.get(b"m", b"")) if taken == 0 else other
            taken += 1
            answer = CRLF.join([b"SIP/2.0 200 OK"] + kept + [contact, b"Expires: 3600", b"Content-Length: 0", b"", b""])
            connection.sendall(answer)
)";

// The REGISTER requests sipp received, in order: "Call-ID CSeq-number".
QStringList registersIn(const QString &messages) {
    QStringList out;
    static const QRegularExpression request(u"\\n(REGISTER [^\\n]*\\n(?:[^\\n]+\\n)*?)\\r?\\n"_s);
    static const QRegularExpression callId(u"(?:^|\\n)Call-ID: *([^\\r\\n]+)"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cseq(u"(?:^|\\n)CSeq: *(\\d+) REGISTER"_s, QRegularExpression::CaseInsensitiveOption);
    auto it = request.globalMatch(messages);
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        out << callId.match(text).captured(1).trimmed() + u' ' + cseq.match(text).captured(1);
    }
    return out;
}

} // namespace

class TestLibrePeerAnswers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bindingDroppedByRegistrar_data();
    void bindingDroppedByRegistrar();
    void cancelCrossingOurAnswer_data();
    void cancelCrossingOurAnswer();
    void optionsFromHttpUri_data();
    void optionsFromHttpUri();

private:
    // A core on the real engine on UDP and TCP; the engine's address for the transport.
    bool startCore(const QString &transport, QString &address);
    void transports();

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
};

void TestLibrePeerAnswers::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibrePeerAnswers::init() {
    m_journal = std::make_shared<EngineJournal>();
}

void TestLibrePeerAnswers::cleanup() {
    if (m_journal)
        m_journal->stop(m_core);
    m_journal.reset();
}

bool TestLibrePeerAnswers::startCore(const QString &transport, QString &address) {
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    options.tcpPort = -1;
    options.tlsPort = -1;
    options.caFile = m_certificates.caFile().toStdString();
    auto engine = createLibreEngine(options);
    if (!engine)
        return false;
    address = QString::fromStdString(engine->contactHost(transport.toStdString()));
    m_journal->startListening();
    m_core = Core::create(realEngineConfig(m_certificates.caFile()), std::move(engine));
    m_core->addListener(m_journal);
    return m_core->start() == 0;
}

void TestLibrePeerAnswers::transports() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
}

void TestLibrePeerAnswers::bindingDroppedByRegistrar_data() {
    transports();
    QTest::newRow("tls") << u"tls"_s;
}

// The refresh's 200 lists only another device: registered again at once in the same dialog,
// and when that 200 lacks our binding too, the account is not registered and says why.
void TestLibrePeerAnswers::bindingDroppedByRegistrar() {
    QFETCH(QString, transport);
    QString address;
    QVERIFY(startCore(transport, address));
    SippPeer sipp;
    QProcess tlsRegistrar;
    auto stopTlsRegistrar = qScopeGuard([&] { stopProcess(tlsRegistrar); });
    quint16 port = 0;
    const QString folder = m_folder.path() + u"/binding-"_s + transport;
    QVERIFY(QDir().mkpath(folder));
    if (transport == u"tls"_s) {
        tlsRegistrar.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithStartingThread(tlsRegistrar);
        tlsRegistrar.start(u"python3"_s, {u"-c"_s, QString::fromLatin1(kTlsRegistrar), m_certificates.serverChain(),
                                          m_certificates.serverKey()});
        QVERIFY(tlsRegistrar.waitForStarted(-1) && tlsRegistrar.waitForReadyRead(30000));
        port = quint16(tlsRegistrar.readLine().trimmed().toUInt());
    } else {
        QVERIFY2(sipp.start(folder, bindingDroppedScenario(), {}, sippTransport(transport)), qPrintable(sipp.error()));
        port = sipp.port();
    }
    QVERIFY(port != 0);

    auto params = m_core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
    params->setServerAddress(
        Address::parse("sip:127.0.0.1:" + std::to_string(port) + ";transport=" + transport.toStdString()));
    params->setExpires(2);
    params->enableRegister(true);
    auto account = m_core->createAccount(params);
    QCOMPARE(m_core->addAccount(account), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), account->getState() == RegistrationState::Ok), 30000);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), account->getState() == RegistrationState::Failed), 60000);
    QVERIFY(account->getErrorInfo());
    QCOMPARE(QString::fromStdString(account->getErrorInfo()->getPhrase()), u"Registrar kept no binding"_s);
    QStringList registers;
    if (transport == u"tls"_s) {
        QString taken;
        QTRY_VERIFY_WITH_TIMEOUT((taken += QString::fromLatin1(tlsRegistrar.readAll()), taken.count(u"REGISTER "_s) >= 3),
                                 30000);
        for (const QString &line : taken.split(u'\n'))
            if (line.startsWith(u"REGISTER "_s))
                registers << line.mid(9).trimmed();
    } else {
        QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
        registers = registersIn(sipp.messages());
    }
    // One dialog: the REGISTER after the first bare 200 is the next CSeq, not a new binding.
    QCOMPARE(registers.size(), 3);
    const QString callId = registers[0].section(u' ', 0, 0);
    const int first = registers[0].section(u' ', 1).toInt();
    for (int i = 1; i < 3; ++i)
        QCOMPARE(registers[i], callId + u' ' + QString::number(first + i));
}

void TestLibrePeerAnswers::cancelCrossingOurAnswer_data() {
    transports();
}

// The caller's CANCEL arrives after our 200 left: answered 200 with the To tag of our 200, the
// call kept until the caller's BYE in that dialog.
void TestLibrePeerAnswers::cancelCrossingOurAnswer() {
    QFETCH(QString, transport);
    QString address;
    QVERIFY(startCore(transport, address));
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/cancel-"_s + transport;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, crossedCancelScenario(), address, sippTransport(transport)), qPrintable(sipp.error()));
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), m_journal->incoming != nullptr), qPrintable(sipp.output()), 30000);
    QCOMPARE(m_journal->incoming->accept(), 0);
    // sipp ends at the 200 to its BYE, or at the first answer it did not expect.
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), qPrintable(sipp.lastMessages()), 60000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 60000);
    QVERIFY(m_journal->seen(Call::State::StreamsRunning));
    QCOMPARE(std::count(m_journal->calls.begin(), m_journal->calls.end(), Call::State::End), 1);
    QVERIFY2(!sipp.messages().contains(u"SIP/2.0 487"_s), qPrintable(sipp.messages()));
}

void TestLibrePeerAnswers::optionsFromHttpUri_data() {
    transports();
}

void TestLibrePeerAnswers::optionsFromHttpUri() {
    QFETCH(QString, transport);
    QString address;
    QVERIFY(startCore(transport, address));
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/options-"_s + transport;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, httpFromOptionsScenario(), address, sippTransport(transport)), qPrintable(sipp.error()));
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), qPrintable(sipp.lastMessages()), 60000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
}

QTEST_GUILESS_MAIN(TestLibrePeerAnswers)
#include "tst_LibrePeerAnswers.moc"
