// The account model over the real engine: an account registered to kamailio and removed again.
#include "model/account/AccountModel.h"
#include "tool/Utils.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

// This test's thread is the SDK thread: it makes the core and iterates it itself.
class TestAccountModelInterop : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    // Made in initTestCase(); still null if the certificates failed, which cleanupTestCase()
    // allows for.
    std::unique_ptr<KamailioServer> m_kamailio;
    std::shared_ptr<Core> m_core;

    // QTRY evaluates its condition over and over, so each poll also drives the core one step.
    // Without the iterate() the core would not advance and the wait would run out.
    bool reached(const QStringList &events, const QString &event) {
        m_core->iterate();
        return events.contains(event);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        // The certificates come first: the server is started with their chain and key, and the
        // core later gets the matching CA file.
        QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
        m_kamailio = std::make_unique<KamailioServer>();
        QVERIFY2(m_kamailio->start(m_folder.path(), {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                                   m_certificates.serverKey()),
                 qPrintable(m_kamailio->error()));
    }
    void cleanupTestCase() {
        // Runs even when setup or the test failed early, so the core and the server may both be
        // missing. The core stops first, while its registrar is still up.
        if (m_core) {
            m_core->stop();
            m_core->iterate();
        }
        m_core.reset();
        if (m_kamailio)
            m_kamailio->stop();
    }

    // Registration over TLS reaches the model as Progress then Ok; the removal sends kamailio
    // the withdrawal, then reports removed before the final Cleared.
    void registerAndRemove() {
        m_core = Factory::get()->createCoreWithConfig(realEngineConfig(m_certificates.caFile()), nullptr);
        QCOMPARE(m_core->start(), 0);
        auto params = m_core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
        params->setServerAddress(Address::parse("sip:127.0.0.1:" + std::to_string(m_kamailio->tlsPort()) + ";transport=tls"));
        params->setExpires(300);
        // The credential must be known before the account is added, and its domain matches the
        // host in the identity.
        m_core->addAuthInfo(Factory::get()->createAuthInfo("alice", "", "alicepw1", "", "", "127.0.0.1"));
        auto account = m_core->createAccount(params);

        // The model is made and connected before addAccount(), so the first state cannot be
        // missed; the check that the list begins with "state 1" depends on it.
        auto model = Utils::makeQObject_ptr<AccountModel>(account);
        model->setSelf(model);
        // The lambdas refer to this local list, so the model has to be released before the
        // function ends.
        QStringList events;
        connect(model.get(), &AccountModel::registrationStateChanged, this,
                [&events](const std::shared_ptr<Account> &, RegistrationState state, const std::string &) {
                    events << u"state %1"_s.arg(int(state));
                });
        connect(model.get(), &AccountModel::removed, this, [&events] { events << u"removed"_s; });
        QCOMPARE(m_core->addAccount(account), 0);
        QTRY_VERIFY_WITH_TIMEOUT(reached(events, u"state 2"_s), 60000);
        QCOMPARE(events.first(), u"state 1"_s);
        QCOMPARE(model->getRegistrarUri(), u"sip:127.0.0.1:%1;transport=tls"_s.arg(m_kamailio->tlsPort()));
        QVERIFY(m_kamailio->output().contains(u"SAVED"_s));
        QVERIFY(m_kamailio->received().filter(u"IN REGISTER tls"_s, Qt::CaseInsensitive).size() >= 1);

        // Counted before the removal, so that the withdrawal shows as at least one REGISTER more.
        const int registers = int(m_kamailio->received().filter(u"IN REGISTER"_s).size());
        // Drops the registration's states, leaving exactly the removal's events to compare.
        events.clear();
        model->removeAccount();
        QTRY_VERIFY_WITH_TIMEOUT(reached(events, u"state 3"_s), 60000);
        QCOMPARE(events, (QStringList{u"removed"_s, u"state 3"_s}));
        QVERIFY(m_core->getAccountList().empty());
        QVERIFY(!account->findAuthInfo());
        // Polled, because the server's record of the request may appear after the core has already
        // reported the end.
        QTRY_VERIFY(m_kamailio->received().filter(u"IN REGISTER"_s).size() > registers);
        // The model holds itself while it listens, so reset() alone would not free it.
        model->onRemoveListener();
        model.reset();
        // Carries out any pending deferred deletion now, while the core still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_GUILESS_MAIN(TestAccountModelInterop)
#include "tst_AccountModelInterop.moc"
