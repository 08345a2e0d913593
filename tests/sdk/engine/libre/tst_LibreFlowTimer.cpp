// The keep-alive of a registration's TCP or TLS flow against a registrar that asks for a short
// Flow-Timer (RFC 5626 section 4.4.1): the registrar of this test answers REGISTER 200 with
// "Flow-Timer: 10", answers each CRLF ping with a pong and notes when each ping arrived; the
// gaps between them in its log must be 80 to 100 % of 10 s (libre alone pings 16 to 20 s apart
// for any interval below 20 s). A registrar that stops answering pings loses the flow, and the
// account registers again.
#include "sdk/Account.h"
#include "sdk/Factory.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/TestCertificates.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// One connection at a time, over TCP or TLS; every REGISTER is answered 200 with its Contact,
// 600 s and the Flow-Timer.
class FlowTimerRegistrar : public QTcpServer {
public:
    FlowTimerRegistrar(bool tls, const TestCertificates &certificates, int flowTimer)
        : m_tls(tls), m_flowTimer(flowTimer) {
        if (tls) {
            QFile chain(certificates.serverChain());
            QFile key(certificates.serverKey());
            if (chain.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                m_chain = QSslCertificate::fromData(chain.readAll());
                m_key = QSslKey(key.readAll(), QSsl::Ec);
                if (m_key.isNull()) {
                    key.seek(0);
                    m_key = QSslKey(key.readAll(), QSsl::Rsa);
                }
            }
        }
    }
    // The arrival of each ping, in ms of the registrar's clock.
    std::vector<qint64> pings;
    int registers = 0;
    bool answerPings = true;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        m_buffer.clear();
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { read(socket); });
        if (m_tls) {
            socket->setLocalCertificateChain(m_chain);
            socket->setPrivateKey(m_key);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket->startServerEncryption();
        }
        if (!m_clock.isValid())
            m_clock.start();
    }

private:
    void read(QSslSocket *socket) {
        m_buffer += socket->readAll();
        for (;;) {
            if (m_buffer.startsWith("\r\n\r\n")) {
                pings.push_back(m_clock.elapsed());
                if (answerPings)
                    socket->write("\r\n");
                m_buffer.remove(0, 4);
                continue;
            }
            if (m_buffer.startsWith("\r\n")) {
                m_buffer.remove(0, 2);
                continue;
            }
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QString head = QString::fromUtf8(m_buffer.left(end + 4));
            const auto length = QRegularExpression(u"(?mi)^(?:Content-Length|l)\\s*:\\s*(\\d+)"_s).match(head);
            const int size = end + 4 + (length.hasMatch() ? length.captured(1).toInt() : 0);
            if (m_buffer.size() < size)
                return;
            m_buffer.remove(0, size);
            if (head.startsWith(u"REGISTER "_s))
                answer(socket, head);
        }
    }
    void answer(QSslSocket *socket, const QString &request) {
        ++registers;
        QString out = u"SIP/2.0 200 OK\r\n"_s;
        for (const QString &name : {u"Via"_s, u"From"_s, u"To"_s, u"Call-ID"_s, u"CSeq"_s, u"Contact"_s}) {
            const auto value = QRegularExpression(u"(?mi)^"_s + name + u"\\s*:\\s*(.*)\\r$"_s).match(request);
            QString line = value.captured(1);
            if (name == u"To"_s && !line.contains(u";tag="_s))
                line += u";tag=registrar"_s;
            if (name == u"Contact"_s)
                line += u";expires=600"_s;
            out += name + u": "_s + line + u"\r\n"_s;
        }
        out += u"Flow-Timer: "_s + QString::number(m_flowTimer) + u"\r\nContent-Length: 0\r\n\r\n"_s;
        socket->write(out.toUtf8());
    }

    bool m_tls;
    int m_flowTimer;
    QList<QSslCertificate> m_chain;
    QSslKey m_key;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
};

} // namespace

class TestLibreFlowTimer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pingsFollowAShortFlowTimer_data();
    void pingsFollowAShortFlowTimer();

private:
    QTemporaryDir m_folder;
    TestCertificates m_certificates;
};

void TestLibreFlowTimer::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreFlowTimer::pingsFollowAShortFlowTimer_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

void TestLibreFlowTimer::pingsFollowAShortFlowTimer() {
    QFETCH(QString, transport);
    FlowTimerRegistrar registrar(transport == u"tls"_s, m_certificates, 10);
    QVERIFY(registrar.listen(QHostAddress(u"127.0.0.1"_s), 0));
    auto journal = std::make_shared<EngineJournal>();
    journal->startListening();
    auto core = journal->startedCore(m_certificates.caFile());
    // The SDK's log goes to the output of a failed run.
    const auto stopCore = qScopeGuard([&] { journal->stop(core); });
    QVERIFY(core);
    auto params = core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
    params->setServerAddress(Address::parse("sip:127.0.0.1:" + std::to_string(registrar.serverPort()) +
                                            ";transport=" + transport.toStdString()));
    params->setExpires(600);
    params->enableRegister(true);
    auto account = core->createAccount(params);
    QCOMPARE(core->addAccount(account), 0);
    auto iterated = [&](auto condition, int timeoutMs) {
        return QTest::qWaitFor(
            [&] {
                core->iterate();
                return condition();
            },
            timeoutMs);
    };
    QVERIFY(iterated([&] { return account->getState() == RegistrationState::Ok; }, 30000));
    // Four pings give three gaps; libre alone would need over 60 s for them.
    QVERIFY2(iterated([&] { return registrar.pings.size() >= 4; }, 60000),
             qPrintable(QString::number(registrar.pings.size())));
    for (size_t i = 1; i < registrar.pings.size(); ++i) {
        const qint64 gap = registrar.pings[i] - registrar.pings[i - 1];
        // 80 to 100 % of 10 s, with room for the loop's and the sockets' own delays.
        QVERIFY2(gap >= 7500 && gap <= 12000, qPrintable(QString::number(gap)));
    }

    // Pongs stop: the flow is lost once a ping goes unanswered, and the account registers again.
    const int registers = registrar.registers;
    registrar.answerPings = false;
    QVERIFY(iterated([&] { return registrar.registers > registers; }, 60000));
}

QTEST_GUILESS_MAIN(TestLibreFlowTimer)
#include "tst_LibreFlowTimer.moc"
