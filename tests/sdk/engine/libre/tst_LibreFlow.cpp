// The flow a registration goes over, with the real engine against kamailio on loopback: the
// connection kept alive with CRLF pings (RFC 5626 section 4.4), a connection the registrar
// closed noticed and the binding registered again at once, and the registrar able to reach us
// over TLS when it has to open a connection of its own.
#include "sdk/Factory.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
// A caller through the proxy whose INVITE alice declines.
QString declinedCallScenario() {
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="declined call">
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
o=user1 53655765 2353687637 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
]]></send>
  <recv response="100" optional="true"/>
  <recv response="180" optional="true"/>
  <recv response="603"/>
</scenario>
)"_s;
}
} // namespace

class TestLibreFlow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lostFlowRegisteredAgainAtOnce_data();
    void lostFlowRegisteredAgainAtOnce();
    void keepAliveHoldsTheFlow();
    void registrarReachesUsOverTlsOnANewConnection();
    void connectionSendsEachWriteAtOnce_data();
    void connectionSendsEachWriteAtOnce();

private:
    // A core over a real engine with the keep-alive interval, registering alice over the
    // transport; kamailio closes connections idle for lifetime seconds.
    bool startRegistered(const QString &transport, int keepAliveSeconds, int lifetime);
    bool registered();
    int registers() { return int(m_kamailio->received().filter(u"IN REGISTER"_s).size()); }

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::unique_ptr<KamailioServer> m_kamailio;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Account> m_account;
};

void TestLibreFlow::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreFlow::init() {
    m_kamailio = std::make_unique<KamailioServer>();
}

void TestLibreFlow::cleanup() {
    if (m_core) {
        m_core->stop();
        m_core->iterate();
    }
    m_account.reset();
    m_core.reset();
    if (QTest::currentTestFailed() && m_kamailio)
        qWarning().noquote() << m_kamailio->output();
    m_kamailio.reset();
}

bool TestLibreFlow::startRegistered(const QString &transport, int keepAliveSeconds, int lifetime) {
    const QString folder = m_folder.path() + u"/kamailio-"_s + QString::fromLatin1(QTest::currentTestFunction()) +
                           u'-' + QString::fromLatin1(QTest::currentDataTag());
    QDir().mkpath(folder);
    m_kamailio->setTcpConnectionLifetime(lifetime);
    if (!m_kamailio->start(folder, {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                           m_certificates.serverKey())) {
        qWarning().noquote() << m_kamailio->error();
        return false;
    }
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = options.tcpPort = options.tlsPort = -1;
    options.caFile = m_certificates.caFile().toStdString();
    options.keepAliveSeconds = keepAliveSeconds;
    auto engine = createLibreEngine(options);
    if (!engine)
        return false;
    m_core = Core::create(realEngineConfig(m_certificates.caFile()), std::move(engine));
    if (m_core->start() != 0)
        return false;
    m_account = m_kamailio->addLine(*m_core, transport, 600, u"alicepw1"_s, {}, false);
    if (!m_account)
        return false;
    return QTest::qWaitFor([this] { return registered(); }, 30000);
}

bool TestLibreFlow::registered() {
    m_core->iterate();
    return m_account->getState() == RegistrationState::Ok;
}

void TestLibreFlow::lostFlowRegisteredAgainAtOnce_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

// kamailio closes the idle connection after 2 s (no pings: the interval is a minute). The
// binding was reachable only over it: the engine notices and registers again at once, long
// before the refresh (9 minutes away).
void TestLibreFlow::lostFlowRegisteredAgainAtOnce() {
    QFETCH(QString, transport);
    QVERIFY(startRegistered(transport, 60, 2));
    const int before = registers();
    QVERIFY(before >= 1);
    QVERIFY2(QTest::qWaitFor([&] { return registered() && registers() > before; }, 20000),
             qPrintable(m_kamailio->received().join(u'\n')));
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 10000);
}

// With a ping every second, the connection that kamailio would close after 3 s idle stays up:
// no flow is lost and no REGISTER goes again.
void TestLibreFlow::keepAliveHoldsTheFlow() {
    QVERIFY(startRegistered(u"tls"_s, 1, 3));
    const int before = registers();
    QTest::qWait(8000);
    m_core->iterate();
    QCOMPARE(registers(), before);
    QVERIFY(registered());
}

// The registrar has to open its own TLS connection to our binding (the flow of the REGISTER
// is gone): our TLS transport takes it, and the call reaches alice.
void TestLibreFlow::registrarReachesUsOverTlsOnANewConnection() {
    QVERIFY(startRegistered(u"tls"_s, 60, 2));
    // The connection closed and the binding registered again over a new one, which closes too.
    QTest::qWait(5000);
    m_core->iterate();
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-tls-new-connection"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, declinedCallScenario(), u"127.0.0.1:"_s + QString::number(m_kamailio->port())),
             qPrintable(sipp.error()));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     m_core->iterate();
                     return !m_core->getCalls().empty();
                 },
                 20000),
             qPrintable(m_kamailio->output()));
    const auto call = m_core->getCalls().front();
    QCOMPARE(call->getState(), Call::State::IncomingReceived);
    QCOMPARE(call->decline(Reason::Declined), 0);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
}

QTEST_GUILESS_MAIN(TestLibreFlow)
#include "tst_LibreFlow.moc"

void TestLibreFlow::connectionSendsEachWriteAtOnce_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

// The registered line's connection to the registrar, found among this process's own sockets,
// sends each write at once (TCP_NODELAY): with Nagle's algorithm a message's later TLS records
// waited for the registrar's delayed acknowledgement of the first, up to 40 ms a request.
void TestLibreFlow::connectionSendsEachWriteAtOnce() {
    QFETCH(QString, transport);
    QVERIFY(startRegistered(transport, 60, 600));
    const quint16 port = transport == u"tls"_s ? m_kamailio->tlsPort() : m_kamailio->port();
    int found = 0;
    const QDir fds(u"/proc/self/fd"_s);
    for (const QString &name : fds.entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != port)
            continue;
        int noDelay = 0;
        length = sizeof noDelay;
        QCOMPARE(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        QVERIFY2(noDelay != 0, qPrintable(u"connection on fd %1"_s.arg(fd)));
        ++found;
    }
    QVERIFY(found >= 1);
}
