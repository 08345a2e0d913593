// The pin rule inside the real engine: registration through kamailio over TLS to a pinned edge.
#include "model/edge/EdgeTlsPinning.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/TlsCertificateCheck.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

// Each data row starts its own server and its own engine core, sets the expected peer, adds an
// account and drives the core until registration succeeds or fails. The certificates and the
// installed check are shared by all rows; the server, the core, the expected peer and the
// rejection record belong to one row and are dropped in cleanup().
class TestEdgeTlsPinningInterop : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::unique_ptr<KamailioServer> m_kamailio;
    std::shared_ptr<Core> m_core;

    // Does more than ask: each call gives the core one turn through iterate(), and the wait loop
    // in the test depends on that to make progress. Any state other than Ok or Failed counts as
    // still under way.
    bool settled(const std::shared_ptr<Account> &account) {
        m_core->iterate();
        const auto state = account->getState();
        return state == RegistrationState::Ok || state == RegistrationState::Failed;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
        // Installed once for all rows. What changes from row to row is the expected peer, which
        // the check looks up when a connection is made.
        EdgeTlsPinning::install();
    }
    void cleanupTestCase() { TlsCertificateCheck::install({}); }

    void cleanup() {
        // The core is still null if the row failed before creating it, for instance because the
        // server did not start.
        if (m_core) {
            m_core->stop();
            // One more turn after stop(), before the last reference held here is released. The
            // server is still running at this point, since it is dropped only further down.
            m_core->iterate();
        }
        m_core.reset();
        // The server's report has to be fetched before the reset below destroys the server, and it
        // is printed only for a failed row.
        if (QTest::currentTestFailed() && m_kamailio)
            qWarning().noquote() << m_kamailio->report();
        m_kamailio.reset();
        EdgeTlsPinning::clearExpectedPeer();
        EdgeTlsPinning::resetRejection();
    }

    // The edge's own key registers; another key is refused before any REGISTER leaves, with
    // IOError and the refusal on record, although chain and host name are fine.
    void registerThroughPinnedEdge_data() {
        QTest::addColumn<bool>("rightPin");
        QTest::newRow("pinned key") << true;
        QTest::newRow("wrong pin") << false;
    }
    void registerThroughPinnedEdge() {
        QFETCH(bool, rightPin);
        // Each row gets a folder named after its tag, so "wrong pin" works in kamailio-wrong-pin
        // and does not meet files left by the other row.
        const QString folder = m_folder.path() + u"/kamailio-"_s +
                               QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QVERIFY(QDir().mkpath(folder));
        m_kamailio = std::make_unique<KamailioServer>();
        QVERIFY2(m_kamailio->start(folder, {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                                   m_certificates.serverKey()),
                 qPrintable(m_kamailio->error()));
        const QString pin = m_certificates.spkiPin(m_certificates.serverCertificate());
        QVERIFY2(!pin.isEmpty(), qPrintable(m_certificates.error()));
        // Well-formed and of the right length, so the refusal can only come from the key being
        // different.
        const QString other = QString::fromLatin1(QByteArray(32, '\x01').toBase64());
        // Host and port have to be the ones in the server address below. Otherwise the connection
        // would not count as the pinned edge, the ordinary name rule would apply, and the wrong
        // pin would go unnoticed.
        EdgeTlsPinning::setExpectedPeer(u"127.0.0.1"_s, m_kamailio->tlsPort(), {rightPin ? pin : other});

        auto config = realEngineConfig(m_certificates.caFile());
        m_core = Factory::get()->createCoreWithConfig(config, nullptr);
        QCOMPARE(m_core->start(), 0);
        const std::string edge = "sip:127.0.0.1:" + std::to_string(m_kamailio->tlsPort()) + ";transport=tls";
        auto params = m_core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
        params->setServerAddress(Address::parse(edge));
        params->setExpires(300);
        params->enableRegister(true);
        // The same user and password that the server was started with; registration in the first
        // row depends on them.
        m_core->addAuthInfo(Factory::get()->createAuthInfo("alice", "", "alicepw1", "", "", "127.0.0.1"));
        auto account = m_core->createAccount(params);
        // Registered before the account is added, since adding it is what sets the connection
        // going. The row also fails if the refusal is never logged.
        if (!rightPin)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EdgeTlsPinning: refused TLS peer for 127.0.0.1"_s));
        QCOMPARE(m_core->addAccount(account), 0);
        // Evaluates settled() again and again, which keeps the core running, and ends as soon as
        // it returns true; the 60 seconds are only the upper limit.
        QTRY_VERIFY_WITH_TIMEOUT(settled(account), 60000);
        const EdgeTlsPinning::Rejection rejection = EdgeTlsPinning::lastRejection();
        if (rightPin) {
            QCOMPARE(account->getState(), RegistrationState::Ok);
            QVERIFY(!rejection.rejected);
        } else {
            QCOMPARE(account->getState(), RegistrationState::Failed);
            QCOMPARE(account->getError(), Reason::IOError);
            QVERIFY(m_kamailio->received().filter(u"IN REGISTER"_s).isEmpty());
            QVERIFY(rejection.rejected);
            // The record holds the key the server really presented, which is the correct pin here,
            // and not the wrong one that was configured.
            QCOMPARE(rejection.presentedPin, pin);
            QCOMPARE(int(rejection.port), int(m_kamailio->tlsPort()));
        }
    }
};

QTEST_GUILESS_MAIN(TestEdgeTlsPinningInterop)
#include "tst_EdgeTlsPinningInterop.moc"
