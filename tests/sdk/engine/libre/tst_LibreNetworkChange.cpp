// The real engine when the host's address changes under it, against kamailio and sipp. The
// test runs in a network namespace of its own (made at start, gone with the process): a veth
// interface holds the host's address, which the test moves from 10.77.1.1 to 10.77.2.1 or
// takes away; kamailio and sipp listen on the namespace's loopback. The engine follows the
// default source address: new transports, a new binding with the old one withdrawn, running
// calls offered again from the new address, and reachability as it is.
#include "sdk/Factory.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/MissingPart.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <sched.h>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
const QString kFirst = u"10.77.1.1"_s;
const QString kSecond = u"10.77.2.1"_s;
const QString kLink = u"rurunet0"_s;

// Why the namespace could not be made; empty when the process runs in its own.
QString g_namespaceError;

bool ip(const QStringList &arguments, QString *error = nullptr) {
    QProcess process;
    process.start(u"ip"_s, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = u"ip "_s + arguments.join(u' ') + u": "_s + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// The host's one address on the link, the default route through it; none for an empty address.
bool setAddress(const QString &address) {
    ip({u"addr"_s, u"flush"_s, u"dev"_s, kLink});
    if (address.isEmpty())
        return true;
    return ip({u"addr"_s, u"add"_s, address + u"/24"_s, u"dev"_s, kLink}) &&
           ip({u"route"_s, u"replace"_s, u"default"_s, u"dev"_s, kLink});
}

// The answerer of a call that takes one re-INVITE, which has to come from the second address
// (its Contact and its session description), then the BYE.
QString movedCallScenario() {
    const QString answer = uR"(  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_Record-Route:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=sipp 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
m=audio [media_port] RTP/AVP 0
a=sendrecv
]]></send>
)"_s;
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="moved call">
  <recv request="INVITE">
    <action>
      <ereg regexp="10\.77\.1\.1" search_in="hdr" header="Contact:" check_it="true" assign_to="before"/>
    </action>
  </recv>
)"_s + answer +
           uR"(  <recv request="ACK"/>
  <recv request="INVITE">
    <action>
      <ereg regexp="10\.77\.2\.1" search_in="hdr" header="Contact:" check_it="true" assign_to="contact"/>
      <ereg regexp="c=IN IP4 10\.77\.2\.1" search_in="body" check_it="true" assign_to="media"/>
    </action>
  </recv>
  <Reference variables="before,contact,media"/>
)"_s + answer +
           uR"(  <recv request="ACK"/>
  <recv request="BYE"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
</scenario>
)"_s;
}
} // namespace

class TestLibreNetworkChange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bindingMovesWithTheAddress_data();
    void bindingMovesWithTheAddress();
    void runningCallOfferedFromTheNewAddress();
    void noAddressIsUnreachable();

private:
    // A core over a real engine following the default source address, alice registered over
    // the transport; with proxyRoute, kamailio is also the route of her calls.
    bool startRegistered(const QString &transport, bool proxyRoute = false);
    bool registered();
    // The bindings kamailio listed after the last REGISTER it saved.
    QStringList bindings();

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::unique_ptr<KamailioServer> m_kamailio;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Account> m_account;
};

void TestLibreNetworkChange::initTestCase() {
    if (!g_namespaceError.isEmpty())
        RURU_SKIP_MISSING_PART(u"no network namespace of the test's own: "_s + g_namespaceError);
    QString error;
    QVERIFY2(ip({u"link"_s, u"set"_s, u"lo"_s, u"up"_s}, &error), qPrintable(error));
    QVERIFY2(ip({u"link"_s, u"add"_s, kLink, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, u"rurunet1"_s}, &error),
             qPrintable(error));
    QVERIFY2(ip({u"link"_s, u"set"_s, kLink, u"up"_s}, &error), qPrintable(error));
    QVERIFY2(ip({u"link"_s, u"set"_s, u"rurunet1"_s, u"up"_s}, &error), qPrintable(error));
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreNetworkChange::init() {
    QVERIFY(setAddress(kFirst));
    m_kamailio = std::make_unique<KamailioServer>();
}

void TestLibreNetworkChange::cleanup() {
    m_account.reset();
    if (m_journal)
        m_journal->stop(m_core);
    m_journal.reset();
    if (QTest::currentTestFailed() && m_kamailio)
        qWarning().noquote() << m_kamailio->output();
    m_kamailio.reset();
}

bool TestLibreNetworkChange::startRegistered(const QString &transport, bool proxyRoute) {
    const QString folder = m_folder.path() + u"/kamailio-"_s + QString::fromLatin1(QTest::currentTestFunction()) +
                           u'-' + QString::fromLatin1(QTest::currentDataTag());
    QDir().mkpath(folder);
    if (!m_kamailio->start(folder, {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                           m_certificates.serverKey())) {
        qWarning().noquote() << m_kamailio->error();
        return false;
    }
    LibreEngineOptions options; // no bind address: the host's default source address
    options.udpPort = options.tcpPort = options.tlsPort = -1;
    options.caFile = m_certificates.caFile().toStdString();
    auto engine = createLibreEngine(options);
    if (!engine)
        return false;
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = Core::create(realEngineConfig(m_certificates.caFile()), std::move(engine));
    m_core->addListener(m_journal);
    if (m_core->start() != 0)
        return false;
    m_account = m_kamailio->addLine(*m_core, transport, 600, u"alicepw1"_s, {}, proxyRoute);
    if (!m_account)
        return false;
    return QTest::qWaitFor([this] { return registered(); }, 30000);
}

bool TestLibreNetworkChange::registered() {
    m_core->iterate();
    return m_account->getState() == RegistrationState::Ok;
}

QStringList TestLibreNetworkChange::bindings() {
    const QStringList lines = m_kamailio->output().split(u'\n');
    QStringList bound;
    for (const QString &line : lines) {
        if (line.contains(u"SAVED "_s))
            bound.clear();
        const auto match = QRegularExpression(u"BOUND (\\S+)"_s).match(line);
        if (match.hasMatch())
            bound << match.captured(1);
    }
    return bound;
}

void TestLibreNetworkChange::bindingMovesWithTheAddress_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

// Registered from the first address, the line moves to the second: a new REGISTER from there
// binds the new Contact and withdraws the old one, as kamailio's location table shows, and the
// line stays registered.
void TestLibreNetworkChange::bindingMovesWithTheAddress() {
    QFETCH(QString, transport);
    QVERIFY(startRegistered(transport));
    QVERIFY(m_core->isNetworkReachable());
    QStringList bound = bindings();
    QCOMPARE(bound.size(), 1);
    QVERIFY2(bound.front().contains(u"@"_s + kFirst + u':'), qPrintable(bound.join(u' ')));
    const int before = int(m_kamailio->received().filter(u"IN REGISTER"_s).size());

    QVERIFY(setAddress(kSecond));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     m_core->iterate();
                     const QStringList now = bindings();
                     return now.size() == 1 && now.front().contains(u"@"_s + kSecond + u':');
                 },
                 30000),
             qPrintable(m_kamailio->output()));
    QVERIFY(int(m_kamailio->received().filter(u"IN REGISTER "_s + transport).size()) > before);
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 20000);
    QVERIFY(m_core->isNetworkReachable());
    // The Contact names the transport the REGISTER went over, on the new address.
    bound = bindings();
    if (transport != u"udp"_s)
        QVERIFY2(bound.front().contains(u"transport="_s + transport), qPrintable(bound.front()));
}

// A call to sipp through kamailio runs when the address moves: sipp gets a re-INVITE whose
// Contact and session description name the new address (its scenario checks both), the call
// is back to running with its audio still flowing (sipp echoes our RTP), and the BYE reaches
// sipp from there too. (The proxy answers the new
// address by the Via, as RFC 3261 wants; sipp alone answers where a call's first request
// came from.)
void TestLibreNetworkChange::runningCallOfferedFromTheNewAddress() {
    QVERIFY(startRegistered(u"udp"_s, true));
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-moved-call"_s;
    QVERIFY(QDir().mkpath(folder));
    QUdpSocket mediaProbe;
    QVERIFY(mediaProbe.bind(QHostAddress::LocalHost, 0));
    const QString mediaPort = QString::number(mediaProbe.localPort());
    mediaProbe.close();
    QVERIFY2(sipp.start(folder, movedCallScenario(), {}, {u"-mp"_s, mediaPort, u"-rtp_echo"_s}),
             qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     m_core->iterate();
                     return call->getState() == Call::State::StreamsRunning;
                 },
                 30000),
             qPrintable(sipp.messages()));

    auto echoedFor = [&](uint64_t packets) {
        const uint64_t before = mediaCounters(*m_core, call).packetsReceived;
        return QTest::qWaitFor([&] { return mediaCounters(*m_core, call).packetsReceived >= before + packets; },
                               20000);
    };
    QVERIFY2(echoedFor(25), "no audio echoed before the move");
    m_journal->calls.clear();
    QVERIFY(setAddress(kSecond));
    QTRY_VERIFY_WITH_TIMEOUT(m_journal->reached(*m_core, Call::State::Updating), 30000);
    QVERIFY2(QTest::qWaitFor([&] { return m_journal->reached(*m_core, Call::State::StreamsRunning); }, 30000),
             qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QVERIFY2(echoedFor(25), "no audio echoed after the move");
    QCOMPARE(call->terminate(), 0);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     m_core->iterate();
                     return !sipp.isRunning();
                 },
                 30000),
             qPrintable(sipp.messages()));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
}

// The address goes and no other is there: the engine says the network is unreachable and the
// line fails as unreachable. A new address brings it back, registered from there.
void TestLibreNetworkChange::noAddressIsUnreachable() {
    QVERIFY(startRegistered(u"udp"_s));
    QVERIFY(setAddress({}));
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_core->iterate();
            return !m_core->isNetworkReachable();
        },
        20000));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_account->getState() == RegistrationState::Failed), 20000);
    QVERIFY(!m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:5999")));

    QVERIFY(setAddress(kSecond));
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_core->iterate();
            return m_core->isNetworkReachable();
        },
        20000));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     m_core->iterate();
                     const QStringList now = bindings();
                     return registered() && now.size() == 1 && now.front().contains(u"@"_s + kSecond + u':');
                 },
                 30000),
             qPrintable(m_kamailio->output()));
}

// The namespace is made before any thread exists, so that every thread and process the test
// starts (libre's loop, kamailio, sipp, ip) lives in it.
int main(int argc, char **argv) {
    if (unshare(CLONE_NEWNET) != 0)
        g_namespaceError = QString::fromLocal8Bit(std::strerror(errno));
    QCoreApplication app(argc, argv);
    TestLibreNetworkChange test;
    QTEST_SET_MAIN_SOURCE_PATH
    return MissingPart::exitCode(QTest::qExec(&test, argc, argv));
}

#include "tst_LibreNetworkChange.moc"
