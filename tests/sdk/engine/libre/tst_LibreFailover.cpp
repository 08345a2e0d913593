// The real engine over a next hop that DNS resolves to two servers (RFC 3263: SRV priority 10,
// then 20), when the first fails a request. The test runs in network and mount namespaces of
// its own (made at start, gone with the process): dnsmasq serves the SRV and A records on the
// namespace's loopback, and the namespace's resolv.conf names it. The servers are sipp, and a
// Python listener that resets a connection once it took a request:
// - a 503 with Retry-After moves the REGISTER to the second server, and no later request goes
//   to the first for that time (RFC 3261 section 21.5.4); over TLS the servers are Python's;
// - a TCP connection that takes the INVITE and resets: the INVITE goes to the second server as
//   a new transaction (RFC 3263 section 4.3), and the call is answered there;
// - a UDP server that is gone: the ICMP port unreachable of the first datagram is a transport
//   failure (RFC 3261 section 18.4), and the REGISTER goes to the second server at once. The
//   namespace's own ICMP counter tells how many datagrams reached the closed port.
#include "sdk/Account.h"
#include "sdk/Factory.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/sdk/engine/libre/LibreEngineScenarios.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/MissingPart.h"
#include "tests/support/ProcessStop.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

const QString kDomain = u"failover.test"_s;

// Why the namespaces could not be made; empty when the process runs in its own.
QString g_namespaceError;

bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Network and mount namespaces of the process's own, its loopback up and its resolv.conf naming
// 127.0.0.1; called before any thread exists.
QString ownNamespaces() {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return u"mount private: "_s + QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray resolv = QDir::tempPath().toLocal8Bit() + "/ruru-resolv-" + QByteArray::number(getpid());
    QFile file(QString::fromLocal8Bit(resolv));
    if (!file.open(QIODevice::WriteOnly) || file.write("nameserver 127.0.0.1\n") < 0)
        return u"cannot write "_s + file.fileName();
    file.close();
    const int bound = mount(resolv.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr);
    const int error = errno;
    file.remove(); // the mount keeps it for the namespace
    if (bound != 0)
        return u"bind resolv.conf: "_s + QString::fromLocal8Bit(std::strerror(error));
    return {};
}

// dnsmasq on the namespace's 127.0.0.1:53 with the records given; stopped by its pid.
class DnsServer {
public:
    ~DnsServer() { stop(); }
    bool start(const QStringList &records) {
        QStringList arguments = {u"--keep-in-foreground"_s, u"--conf-file=/dev/null"_s, u"--no-resolv"_s,
                                 u"--no-hosts"_s, u"--listen-address=127.0.0.1"_s, u"--bind-interfaces"_s,
                                 u"--port=53"_s, u"--user=root"_s, u"--log-facility=-"_s, u"--log-queries"_s,
                                 u"--pid-file="_s};
        arguments += records;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        endWithStartingThread(m_process);
        m_process.start(u"dnsmasq"_s, arguments);
        if (!m_process.waitForStarted(-1))
            return false;
        while (m_process.state() == QProcess::Running) {
            if (processHoldsLoopbackPort(m_process.processId(), 53, LoopbackTransport::Udp))
                return true;
            m_process.waitForFinished(25);
        }
        return false;
    }
    void stop() {
        if (m_process.state() != QProcess::NotRunning)
            stopProcess(m_process);
    }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QProcess m_process;
};

// The SRV records of the domain for the transport (TLS: "_sips._tcp"): priority 10 on the first port, 20 on the
// second, each on a host of its own at 127.0.0.1.
QStringList twoServers(const QString &transport, quint16 first, quint16 second) {
    const QString service = (transport == u"tls"_s ? u"_sips._tcp"_s : u"_sip._"_s + transport) + u'.' + kDomain;
    return {u"--srv-host=%1,one.%2,%3,10,0"_s.arg(service, kDomain).arg(first),
            u"--srv-host=%1,two.%2,%3,20,0"_s.arg(service, kDomain).arg(second),
            u"--host-record=one.%1,127.0.0.1"_s.arg(kDomain), u"--host-record=two.%1,127.0.0.1"_s.arg(kDomain)};
}

QStringList sippTransport(const QString &transport) {
    return transport == u"tcp"_s ? QStringList{u"-t"_s, u"t1"_s} : QStringList{};
}

QString registerAnswer(const QString &status, const QString &extra) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status +
           u"\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]reg\n[last_Call-ID:]\n[last_CSeq:]\n"_s + extra +
           u"Content-Length: 0\n\n]]></send>\n"_s;
}

// The first server: every REGISTER answered 503, come back in 120 s. It ends only when stopped.
QString unavailableScenario() {
    const QString unavailable = registerAnswer(u"503 Service Unavailable"_s, u"Retry-After: 120\n"_s);
    return u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"unavailable\">\n"_s +
           u"  <recv request=\"REGISTER\"/>\n"_s + unavailable + u"  <recv request=\"REGISTER\"/>\n"_s + unavailable +
           u"  <recv request=\"REGISTER\"/>\n</scenario>\n"_s;
}

// A registrar: binds our Contact, then takes its withdrawal (Expires 0).
QString registrarScenario(bool withdrawal) {
    QString scenario = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"registrar\">\n"_s +
                       u"  <recv request=\"REGISTER\"/>\n"_s + registerAnswer(u"200 OK"_s, u"[last_Contact:]\n"_s);
    if (withdrawal)
        scenario += u"  <recv request=\"REGISTER\"/>\n"_s + registerAnswer(u"200 OK"_s, {});
    return scenario + u"</scenario>\n"_s;
}

int registersIn(const QString &messages) {
    static const QRegularExpression request(u"(^|\\n)REGISTER sip:"_s);
    return int(messages.count(request));
}

// The namespace's ICMP destination unreachables sent so far (/proc/net/snmp).
qint64 icmpUnreachablesSent() {
    QFile file(u"/proc/net/snmp"_s);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith(u"Icmp: "_s) || !lines[i + 1].startsWith(u"Icmp: "_s))
            continue;
        const QStringList names = lines[i].split(u' ');
        const QStringList values = lines[i + 1].split(u' ');
        const auto at = names.indexOf(u"OutDestUnreachs"_s);
        return at >= 0 && at < values.size() ? values[at].toLongLong() : -1;
    }
    return -1;
}

// A TCP server that reads one request on each connection and then resets it (SO_LINGER 0), as a
// server that dies under load does; it counts the requests it took on its output.
const char *const kResettingServer = R"(
import socket, struct, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            break
        data += chunk
    if data:
        print("TOOK " + data.split(b"\r\n", 1)[0].decode(errors="replace"), flush=True)
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    connection.close()
)";

// A server over TLS, which sipp does not speak here: Python's ssl module on a free port
// (printed first) with the test's certificate. "unavailable" answers every REGISTER 503 with
// Retry-After: 120; "registrar" binds the Contact (200 with it) and takes its withdrawal. Each
// REGISTER it takes is noted on its output as "REGISTER".
const char *const kTlsServer = R"(
import socket, ssl, sys
CRLF = b"\r\n"
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
unavailable = sys.argv[3] == "unavailable"
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
while True:
    try:
        connection = context.wrap_socket(server.accept()[0], server_side=True)
    except (ssl.SSLError, OSError):
        continue
    data = b""
    while True:
        try:
            chunk = connection.recv(65536)
        except (ssl.SSLError, OSError):
            break
        if not chunk:
            break
        data += chunk
        while CRLF + CRLF in data:
            head, data = data.split(CRLF + CRLF, 1)
            lines = head.split(CRLF)
            if not lines[0].startswith(b"REGISTER "):
                continue
            print("REGISTER", flush=True)
            kept, contact = [], b""
            for line in lines[1:]:
                key = line.partition(b":")[0].strip().lower()
                if key in (b"via", b"v", b"from", b"f", b"call-id", b"i", b"cseq"):
                    kept.append(line)
                elif key in (b"to", b"t"):
                    kept.append(line + b";tag=tls")
                elif key in (b"contact", b"m"):
                    contact = line
            if unavailable:
                answer = [b"SIP/2.0 503 Service Unavailable"] + kept + [b"Retry-After: 120"]
            else:
                answer = [b"SIP/2.0 200 OK"] + kept + ([contact] if b"expires=0" not in contact else [])
            connection.sendall(CRLF.join(answer + [b"Content-Length: 0", b"", b""]))
)";

// One such server, stopped by its pid.
class TlsServer {
public:
    ~TlsServer() {
        if (m_process.state() != QProcess::NotRunning)
            stopProcess(m_process);
    }
    bool start(const TestCertificates &certificates, const QString &mode) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithStartingThread(m_process);
        m_process.start(u"python3"_s, {u"-c"_s, QString::fromLatin1(kTlsServer), certificates.serverChain(),
                                       certificates.serverKey(), mode});
        if (!m_process.waitForStarted(-1) || !m_process.waitForReadyRead(30000))
            return false;
        m_port = quint16(m_process.readLine().trimmed().toUInt());
        return m_port != 0;
    }
    quint16 port() const { return m_port; }
    // The REGISTERs it took so far.
    int registers() {
        m_output += QString::fromLatin1(m_process.readAll());
        return int(m_output.count(u"REGISTER"_s));
    }

private:
    QProcess m_process;
    QString m_output;
    quint16 m_port = 0;
};

} // namespace

class TestLibreFailover : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void retryAfterKeepsTheServerOut_data();
    void retryAfterKeepsTheServerOut();
    void retryAfterKeepsTheServerOutOverTls();
    void resetAfterTheInviteTriesTheNextServer();
    void unreachableUdpServerFailsAtOnce();

private:
    bool startCore(bool checkHostName = true);
    std::shared_ptr<Account> addAccount(const QString &transport);

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    DnsServer m_dns;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
};

void TestLibreFailover::initTestCase() {
    if (!g_namespaceError.isEmpty())
        RURU_SKIP_MISSING_PART(u"no namespaces of the test's own: "_s + g_namespaceError);
    QVERIFY(run(u"ip"_s, {u"link"_s, u"set"_s, u"lo"_s, u"up"_s}));
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreFailover::init() {
    m_journal = std::make_shared<EngineJournal>();
}

void TestLibreFailover::cleanup() {
    if (m_journal)
        m_journal->stop(m_core);
    m_journal.reset();
    if (QTest::currentTestFailed())
        qWarning().noquote() << m_dns.output();
    m_dns.stop();
}

bool TestLibreFailover::startCore(bool checkHostName) {
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    options.tcpPort = -1;
    options.tlsPort = -1;
    options.caFile = m_certificates.caFile().toStdString();
    options.verifyHostName = checkHostName;
    auto engine = createLibreEngine(options);
    if (!engine)
        return false;
    m_journal->startListening();
    m_core = Core::create(realEngineConfig(m_certificates.caFile()), std::move(engine));
    m_core->addListener(m_journal);
    return m_core->start() == 0;
}

std::shared_ptr<Account> TestLibreFailover::addAccount(const QString &transport) {
    auto params = m_core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@" + kDomain.toStdString()));
    params->setServerAddress(Address::parse("sip:" + kDomain.toStdString() + ";transport=" + transport.toStdString()));
    params->setExpires(600);
    params->enableRegister(true);
    auto account = m_core->createAccount(params);
    return m_core->addAccount(account) == 0 ? account : nullptr;
}

void TestLibreFailover::retryAfterKeepsTheServerOut_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
}

// The first server answers 503 Retry-After: 120: registered on the second at once, and the
// withdrawal goes to the second alone.
void TestLibreFailover::retryAfterKeepsTheServerOut() {
    QFETCH(QString, transport);
    SippPeer first, second;
    const QString folder = m_folder.path() + u"/retry-after-"_s + transport;
    QVERIFY(QDir().mkpath(folder + u"/1"_s) && QDir().mkpath(folder + u"/2"_s));
    QVERIFY2(first.start(folder + u"/1"_s, unavailableScenario(), {}, sippTransport(transport)), qPrintable(first.error()));
    QVERIFY2(second.start(folder + u"/2"_s, registrarScenario(true), {}, sippTransport(transport)),
             qPrintable(second.error()));
    QVERIFY(m_dns.start(twoServers(transport, first.port(), second.port())));
    QVERIFY(startCore());
    auto account = addAccount(transport);
    QVERIFY(account);
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), account->getState() == RegistrationState::Ok),
                              qPrintable(first.messages() + second.messages()), 60000);
    m_core->removeAccount(account);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !second.isRunning()), 60000);
    QVERIFY2(second.finishedWithSuccess(), qPrintable(second.output() + second.messages()));
    QCOMPARE(registersIn(second.messages()), 2);
    QVERIFY2(registersIn(first.messages()) == 1, qPrintable(first.messages()));
}

// The same over TLS. The servers' certificate names 127.0.0.1, not the domain: the host name
// is not checked here (the chain is).
void TestLibreFailover::retryAfterKeepsTheServerOutOverTls() {
    TlsServer first, second;
    QVERIFY(first.start(m_certificates, u"unavailable"_s));
    QVERIFY(second.start(m_certificates, u"registrar"_s));
    QVERIFY(m_dns.start(twoServers(u"tls"_s, first.port(), second.port())));
    QVERIFY(startCore(false));
    auto account = addAccount(u"tls"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), account->getState() == RegistrationState::Ok), 60000);
    m_core->removeAccount(account);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), account->getState() == RegistrationState::Cleared), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(second.registers(), 2, 30000);
    QTest::qWait(200); // what the first server wrote before it answered has been read
    QCOMPARE(first.registers(), 1);
}

// The first server takes the INVITE over TCP and resets the connection: the call is placed on
// the second, answered and hung up there.
void TestLibreFailover::resetAfterTheInviteTriesTheNextServer() {
    QProcess resetting;
    resetting.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithStartingThread(resetting);
    resetting.start(u"python3"_s, {u"-c"_s, QString::fromLatin1(kResettingServer)});
    QVERIFY(resetting.waitForStarted(-1));
    QVERIFY(resetting.waitForReadyRead(30000));
    const quint16 resettingPort = quint16(resetting.readLine().trimmed().toUInt());
    QVERIFY(resettingPort != 0);
    auto stopResetting = qScopeGuard([&] { stopProcess(resetting); });

    SippPeer answerer;
    const QString folder = m_folder.path() + u"/reset"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(answerer.start(folder, answeringScenario(), {}, sippTransport(u"tcp"_s)), qPrintable(answerer.error()));
    QVERIFY(m_dns.start(twoServers(u"tcp"_s, resettingPort, answerer.port())));
    QVERIFY(startCore());
    auto call = m_core->inviteAddress(Address::parse("sip:bob@" + kDomain.toStdString() + ";transport=tcp"));
    QVERIFY(call);
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::StreamsRunning) ||
                                                      m_journal->seen(Call::State::Error)),
                              qPrintable(answerer.messages()), 60000);
    QVERIFY2(m_journal->seen(Call::State::StreamsRunning), qPrintable(answerer.messages()));
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !answerer.isRunning()), 60000);
    QVERIFY2(answerer.finishedWithSuccess(), qPrintable(answerer.output() + answerer.messages()));
    const QString took = QString::fromLocal8Bit(resetting.readAll());
    QVERIFY2(took.contains(u"TOOK INVITE sip:bob@"_s), qPrintable(took));
}

// The first server's port is closed: its ICMP port unreachable moves the REGISTER to the second
// server, not Timer F after ten more datagrams.
void TestLibreFailover::unreachableUdpServerFailsAtOnce() {
    quint16 closed = 0;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        closed = probe.localPort();
    }
    SippPeer registrar;
    const QString folder = m_folder.path() + u"/unreachable"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(registrar.start(folder, registrarScenario(false)), qPrintable(registrar.error()));
    QVERIFY(m_dns.start(twoServers(u"udp"_s, closed, registrar.port())));
    QVERIFY(startCore());
    const qint64 before = icmpUnreachablesSent();
    QVERIFY(before >= 0);
    auto account = addAccount(u"udp"_s);
    QVERIFY(account);
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), account->getState() == RegistrationState::Ok),
                              qPrintable(registrar.messages()), 90000);
    // The first datagram, and at most the first retransmission crossing its ICMP error.
    const qint64 unreachables = icmpUnreachablesSent() - before;
    QVERIFY2(unreachables >= 1 && unreachables <= 2, qPrintable(QString::number(unreachables)));
    QVERIFY2(registrar.finishedWithSuccess(), qPrintable(registrar.output() + registrar.messages()));
}

// The namespaces are made before any thread exists, so that every thread and process the test
// starts (libre's loop, dnsmasq, sipp) lives in them.
int main(int argc, char **argv) {
    g_namespaceError = ownNamespaces();
    QCoreApplication app(argc, argv);
    TestLibreFailover test;
    QTEST_SET_MAIN_SOURCE_PATH
    return MissingPart::exitCode(QTest::qExec(&test, argc, argv));
}

#include "tst_LibreFailover.moc"
