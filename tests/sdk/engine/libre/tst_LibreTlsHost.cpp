// The real engine's TLS connections against TLS servers on loopback: the host a certificate
// must name is the one of the connection being made (RFC 5922 section 7.2), never another host
// contacted before; log lines written while libre's lock is held reach listeners on the SDK
// thread; the trust store is read at the first connection; and a request the server closes the
// connection on, unanswered, fails at once.
#include "sdk/LoggingService.h"
#include "sdk/TlsCertificateCheck.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
// A TLS server with a certificate of the test CA; it keeps what its clients sent, as text.
class TlsServer : public QObject {
public:
    // Before listen(): each connection is closed, unanswered, once a request came over it, as
    // a registrar ends an idle connection just as a request arrives on it.
    void closeOnRequest() { m_closeOnRequest = true; }
    bool listen(const QString &address, const QString &chain, const QString &key) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        QFile chainFile(chain), keyFile(key);
        if (!chainFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        const auto certificates = QSslCertificate::fromData(chainFile.readAll(), QSsl::Pem);
        if (certificates.isEmpty())
            return false;
        configuration.setLocalCertificateChain(certificates);
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QIODevice::readyRead, this, [this, socket] {
                    m_received += socket->readAll();
                    if (m_closeOnRequest && m_received.contains("\r\n\r\n"))
                        socket->disconnectFromHost();
                });
            }
        });
        return m_server.listen(QHostAddress(address), 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }

private:
    QSslServer m_server;
    QByteArray m_received;
    bool m_closeOnRequest = false;
};

// The threads mirello lines were written on, and the lines.
struct ThreadJournal : LoggingServiceListener {
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain, LogLevel,
                             const std::string &message) override {
        if (domain != Engine::kLogDomain)
            return;
        std::lock_guard lock(mutex);
        lines.push_back({std::this_thread::get_id(), message});
    }
    bool wrote(const std::string &part) {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(), [&](const auto &line) { return line.second.find(part) != std::string::npos; });
    }
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, std::string>> lines;
};

// An engine of ours with a certificate check that notes every peer it is asked about and
// accepts a verified chain naming its host, and a journal of the engine's log lines.
struct CheckedEngine {
    std::mutex mutex;
    std::vector<TlsPeer> seen;
    std::shared_ptr<ThreadJournal> journal = std::make_shared<ThreadJournal>();
    LibreEngineOptions options;
    std::unique_ptr<Engine> engine;
    std::vector<EngineEvent> events;

    explicit CheckedEngine(const std::string &caFile) {
        TlsCertificateCheck::install([this](const TlsPeer &peer) {
            std::lock_guard lock(mutex);
            seen.push_back(peer);
            return peer.chainVerified && peer.hostNameMatches;
        });
        LoggingService::get()->setLogLevel(LogLevel::Debug);
        LoggingService::get()->addListener(journal);
        options.bindAddress = "127.0.0.1";
        options.tlsPort = -1;
        options.caFile = caFile;
        engine = createLibreEngine(options);
    }
    ~CheckedEngine() {
        engine.reset();
        TlsCertificateCheck::install({});
        LoggingService::get()->removeListener(journal);
    }
    bool failed(const std::string &callId) { return failure(callId) != nullptr; }
    const RequestFailed *failure(const std::string &callId) {
        engine->poll(events);
        for (const EngineEvent &event : events)
            if (const auto *failure = std::get_if<RequestFailed>(&event); failure && failure->request.callId() == callId)
                return failure;
        return nullptr;
    }
};

SipMessage options(const std::string &target) {
    SipMessage request = SipMessage::request("OPTIONS", target);
    request.addHeader("Via", "SIP/2.0/TLS 127.0.0.1;branch=z9hG4bK" + std::to_string(std::rand()));
    request.addHeader("Max-Forwards", "70");
    request.addHeader("From", "<sip:alice@127.0.0.1>;tag=1928301774");
    request.addHeader("To", "<" + target + ">");
    request.addHeader("Call-ID", "tls-host-" + std::to_string(std::rand()));
    request.addHeader("CSeq", "1 OPTIONS");
    return request;
}
} // namespace

class TestLibreTlsHost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void certificateMustNameTheHostOfItsConnection();
    void unreadableTrustStoreRefusesAtFirstConnection();
    void requestLostWithItsConnectionFailsAtOnce();

private:
    QTemporaryDir m_folder;
    TestCertificates m_certificates;
};

void TestLibreTlsHost::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreTlsHost::cleanup() {
    TlsCertificateCheck::install({});
}

// The server at 127.0.0.2 shows a valid certificate of the trusted CA, but one for 127.0.0.1
// (and localhost): another host, which the engine contacted first. It must be refused, reported
// to the check under its own host, and hear nothing; the refusal is logged on the SDK thread.
void TestLibreTlsHost::certificateMustNameTheHostOfItsConnection() {
    TlsServer legitimate, impostor;
    QVERIFY(legitimate.listen(u"127.0.0.1"_s, m_certificates.serverChain(), m_certificates.serverKey()));
    QVERIFY(impostor.listen(u"127.0.0.2"_s, m_certificates.serverChain(), m_certificates.serverKey()));

    CheckedEngine checked(m_certificates.caFile().toStdString());
    QVERIFY(checked.engine);
    auto &engine = checked.engine;
    auto &events = checked.events;
    auto &journal = checked.journal;
    const auto failed = [&checked](const std::string &callId) { return checked.failed(callId); };

    const SipMessage first = options("sip:127.0.0.1:" + std::to_string(legitimate.port()) + ";transport=tls");
    engine->sendRequest(first);
    QTRY_VERIFY_WITH_TIMEOUT(legitimate.received().startsWith("OPTIONS "), 10000);

    const SipMessage second = options("sip:127.0.0.2:" + std::to_string(impostor.port()) + ";transport=tls");
    engine->sendRequest(second);
    QTRY_VERIFY_WITH_TIMEOUT(failed(second.callId()), 10000);
    QTest::qWait(200);
    QVERIFY2(impostor.received().isEmpty(), impostor.received().constData());
    QVERIFY(!failed(first.callId()));
    {
        std::lock_guard lock(checked.mutex);
        const auto &seen = checked.seen;
        QVERIFY(seen.size() >= 2);
        QCOMPARE(QString::fromStdString(seen.front().host), u"127.0.0.1"_s);
        QVERIFY(seen.front().hostNameMatches);
        QCOMPARE(QString::fromStdString(seen.back().host), u"127.0.0.2"_s);
        QCOMPARE(seen.back().port, int(impostor.port()));
        QVERIFY(seen.back().chainVerified);
        QVERIFY(!seen.back().hostNameMatches);
    }

    // Every line reached the listeners on this thread, the refusal among them: a listener may
    // call the SDK without waiting for libre's lock.
    engine->poll(events);
    QVERIFY(journal->wrote("certificate refused for 127.0.0.2"));
    {
        std::lock_guard lock(journal->mutex);
        for (const auto &[thread, line] : journal->lines)
            QVERIFY2(thread == std::this_thread::get_id(), line.c_str());
    }
}

// The trust store is read at the first connection of ours, not when the engine is made: a CA
// file that cannot be read is said then, and no chain verifies against it.
void TestLibreTlsHost::unreadableTrustStoreRefusesAtFirstConnection() {
    TlsServer server;
    QVERIFY(server.listen(u"127.0.0.1"_s, m_certificates.serverChain(), m_certificates.serverKey()));
    CheckedEngine checked((m_folder.path() + u"/missing-ca.pem"_s).toStdString());
    QVERIFY(checked.engine);
    checked.engine->poll(checked.events);
    QVERIFY(!checked.journal->wrote("TLS trust store not loaded"));

    const SipMessage request = options("sip:127.0.0.1:" + std::to_string(server.port()) + ";transport=tls");
    checked.engine->sendRequest(request);
    QTRY_VERIFY_WITH_TIMEOUT(checked.failed(request.callId()), 10000);
    QVERIFY(server.received().isEmpty());
    QVERIFY(checked.journal->wrote("TLS trust store not loaded: " + checked.options.caFile));
    {
        // The chain breaks above the leaf, which the check then never sees as verified.
        std::lock_guard lock(checked.mutex);
        QVERIFY(std::none_of(checked.seen.begin(), checked.seen.end(),
                             [](const TlsPeer &peer) { return peer.chainVerified; }));
    }
}

// The server closes the connection once our request came, without an answer (a registrar
// ending an idle connection as a REGISTER arrives). libre ends such a transaction only at
// Timer F, 32 s later; the engine says at once that the connection took the request with it,
// so that the sender may ask again over a new one.
void TestLibreTlsHost::requestLostWithItsConnectionFailsAtOnce() {
    TlsServer server;
    server.closeOnRequest();
    QVERIFY(server.listen(u"127.0.0.1"_s, m_certificates.serverChain(), m_certificates.serverKey()));
    CheckedEngine checked(m_certificates.caFile().toStdString());
    QVERIFY(checked.engine);
    const SipMessage request = options("sip:127.0.0.1:" + std::to_string(server.port()) + ";transport=tls");
    checked.engine->sendRequest(request);
    // Within Timer F's 32 s and more: a failure by timeout would come then, and fail here.
    const RequestFailed *failure = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((failure = checked.failure(request.callId())) != nullptr, 40000);
    QVERIFY(server.received().startsWith("OPTIONS "));
    QVERIFY(!failure->timeout);
    QVERIFY(failure->connectionClosed);
    QVERIFY(checked.journal->wrote("OPTIONS 1 failed: its connection closed before any answer"));
}

QTEST_GUILESS_MAIN(TestLibreTlsHost)
#include "tst_LibreTlsHost.moc"
