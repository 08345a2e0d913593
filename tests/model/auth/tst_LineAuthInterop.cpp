// The line authentication flow on the real engine against kamailio on loopback: the challenge
// is read from the engine's own trace of kamailio's 401, and the line registers with the
// password the keychain (private bus) holds; a wrong stored password ends in one prompt.
#include "model/auth/AuthChallengeTracker.h"
#include "model/auth/LineAuthFlow.h"
#include "model/auth/LineSecretBroker.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "tests/model/auth/SdkLineDriver.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLineAuthInterop : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_keyring;
    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::unique_ptr<KamailioServer> m_kamailio;

private slots:
    void initTestCase() {
        QVERIFY(m_keyring.startWithKeyring());
        QVERIFY(m_folder.isValid());
        QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
    }
    void init() {
        const QString folder = m_folder.path() + u"/kamailio-"_s + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        m_kamailio = std::make_unique<KamailioServer>();
        QVERIFY2(m_kamailio->start(folder, {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                                   m_certificates.serverKey()),
                 qPrintable(m_kamailio->error()));
    }
    void cleanup() { m_kamailio.reset(); }
    void cleanupTestCase() { m_keyring.stop(); }

    void registerWithStoredSecret_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("registered");
        QTest::newRow("right password") << u"alicepw1"_s << true;
        QTest::newRow("wrong password") << u"not-alicepw1"_s << false;
    }
    void registerWithStoredSecret() {
        QFETCH(QString, stored);
        QFETCH(bool, registered);
        const QString line = lineSecretKeyId(u"alice"_s, u"127.0.0.1"_s);
        NativeSecureKeyStore keys;
        QCOMPARE(keys.write(line, passwordRecord(stored)), SecureKeyStore::WriteStatus::Written);

        LineSecretBroker broker;
        AuthChallengeTracker tracker;
        LineAuthFlow flow(broker, tracker);
        auto driver = std::make_shared<FlowDriver>(flow, tracker, keys);
        tavrel::LoggingService::get()->setLogLevel(tavrel::LogLevel::Debug);
        tavrel::LoggingService::get()->addListener(driver);
        auto core = tavrel::Factory::get()->createCoreWithConfig(realEngineConfig(m_certificates.caFile()), nullptr);
        core->addListener(driver);
        QCOMPARE(core->start(), 0);
        auto params = core->createAccountParams();
        params->setIdentityAddress(tavrel::Address::parse("sip:alice@127.0.0.1"));
        params->setServerAddress(
            tavrel::Address::parse("sip:127.0.0.1:" + std::to_string(m_kamailio->port()) + ";transport=udp"));
        params->setExpires(300);
        params->enableRegister(true);
        driver->account = core->createAccount(params);
        QCOMPARE(core->addAccount(driver->account), 0);
        const auto settled = [&] {
            core->iterate();
            const auto state = driver->account->getState();
            return state == tavrel::RegistrationState::Ok || state == tavrel::RegistrationState::Failed;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
        const auto state = driver->account->getState();
        core->stop();
        core->iterate();
        tavrel::LoggingService::get()->removeListener(driver);
        std::lock_guard lock(driver->mutex);
        if (QTest::currentTestFailed() || state != (registered ? tavrel::RegistrationState::Ok
                                                               : tavrel::RegistrationState::Failed))
            qWarning().noquote() << driver->log << m_kamailio->report();
        QCOMPARE(state, registered ? tavrel::RegistrationState::Ok : tavrel::RegistrationState::Failed);

        // Every nonce kamailio sent, as the engine traced its answers.
        QStringList sent;
        static const QRegularExpression nonce(u"WWW-Authenticate:[^\\n]*nonce=\"([^\"]+)\""_s);
        for (auto it = nonce.globalMatch(driver->log); it.hasNext();)
            sent << it.next().captured(1);
        QVERIFY2(!sent.isEmpty(), qPrintable(driver->log));
        // The first decision took kamailio's first challenge, a REGISTER challenge.
        QVERIFY(!driver->decisions.isEmpty());
        QCOMPARE(driver->decisions.first().nonce, sent.first());
        QVERIFY(driver->decisions.first().challengeWasRegistration);
        // It installed the secret and registered again, or, when the engine's own retry had
        // already brought a newer REGISTER challenge (a loaded machine), passed to that one;
        // the first decision that installed registers again.
        QVERIFY(driver->decisions.first().retry ||
                (driver->decisions.first().install && driver->decisions.first().refreshRegister));
        const auto installed = std::find_if(driver->decisions.cbegin(), driver->decisions.cend(),
                                            [](const LineAuthDecision &decision) { return decision.install; });
        QVERIFY(installed != driver->decisions.cend() && installed->refreshRegister);
        if (registered) {
            QCOMPARE(driver->prompts, 0);
            QCOMPARE(keys.read(line).bytes, passwordRecord(stored));
        } else {
            // kamailio gives a fresh nonce each time: the realm's budget of two serves runs
            // out and the user is asked once; the secret stays (it was never refused twice for
            // one challenge).
            QCOMPARE(driver->prompts, 1);
            QCOMPARE(driver->decisions.last().kind, LineSecretBroker::Kind::AskUser);
            QVERIFY(!broker.canRefreshLine(line));
        }
        QVERIFY(!driver->log.contains(stored));
        QVERIFY(keys.remove(line) == SecureKeyStore::Ok);
    }
};

QTEST_GUILESS_MAIN(TestLineAuthInterop)
#include "tst_LineAuthInterop.moc"
