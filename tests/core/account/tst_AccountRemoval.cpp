/*
 * Runs three account-removal tests in one process against a core started from a four-account
 * profile and a keyring on a private session bus. The tests share state: Qt Test runs the slots in
 * declaration order, and the account counts go 4, 3, 2, 2, so adding, moving or running one slot
 * alone changes what the others find. Each test fetches an AccountCore through the SDK helper,
 * attaches signal spies, calls removeAccount and waits for the outcome. main owns the bus and
 * keeps it alive around the application and the test object.
 */
#include "app/App.h"
#include "core/account/AccountCore.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramFolders.h"

#include "sdk/TestControl.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reg = tavrel::RegistrationState;

namespace {
// Points at the bus local to main, which owns it; set before the tests run so that a slot, which
// takes no arguments, can kill the keyring.
PrivateSessionBus *s_bus = nullptr;

// proxy_2 and proxy_3 have the same address and differ in display name and registering, which
// makes them two accounts of one line.
const QByteArray Profile = "[proxy_0]\n"
                           "reg_identity=sip:alice@example.com\n"
                           "reg_proxy=sip:example.com;transport=tls\n"
                           "reg_sendregister=1\n"
                           "[proxy_1]\n"
                           "reg_identity=sip:carl@example.com\n"
                           "reg_proxy=sip:example.com;transport=tls\n"
                           "reg_sendregister=1\n"
                           "[proxy_2]\n"
                           "reg_identity=sip:dora@example.com\n"
                           "reg_proxy=sip:example.com;transport=tls\n"
                           "reg_sendregister=1\n"
                           "[proxy_3]\n"
                           "reg_identity=\"Other device\" <sip:dora@example.com>\n"
                           "reg_proxy=sip:example.com;transport=tls\n"
                           "reg_sendregister=0\n"
                           "[ui]\nrc_version=10\n";
} // namespace

// Removing an account with its data against the real keychain on the test's own bus: the line
// secret and the call history go with the account, a secret another account still uses stays,
// and a keychain that refuses keeps the account, reported as a failure.
class TestAccountRemoval : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<AccountCore> accountOf(const std::string &user) {
        // Returns the first account with this user name, so "dora" gives one of two. Both returns
        // need the same type for the lambda's deduction, hence the typed null pointer, which
        // callers check before use.
        return inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                if (account->getParams()->getIdentityAddress()->getUsername() == user)
                    return AccountCore::create(account);
            return QSharedPointer<AccountCore>();
        });
    }
    int accounts() {
        return inSdk([&] { return int(m_core->getAccountList().size()); });
    }
    QStringList historyLocals() {
        return inSdk([&] {
            QStringList locals;
            for (const auto &log : m_core->getCallLogs())
                locals << QString::fromStdString(log->getLocalAddress()->asStringUriOnly());
            return locals;
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruaccountremoval"_s, Profile));
        QTRY_COMPARE(defaultAccountState(), Reg::Ok);
    }
    void cleanupTestCase() {
        waitSdkIdle();
        stopCoreModel();
    }

    void removalTakesSecretAndHistory() {
        NativeSecureKeyStore store;
        QCOMPARE(store.write(u"line-secret/alice@example.com"_s, "pw:alicepw"), SecureKeyStore::WriteStatus::Written);
        // Carl's secret is the control: it must survive alice's removal.
        QCOMPARE(store.write(u"line-secret/carl@example.com"_s, "pw:carlpw"), SecureKeyStore::WriteStatus::Written);
        // A call of alice's line, in the history.
        const auto call = connectedCall("otto");
        QVERIFY(call);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        // Without this check, the absence tested at the end would also hold if the call had never
        // been logged.
        QTRY_VERIFY(historyLocals().contains(u"sip:alice@example.com"_s));

        const auto alice = accountOf("alice");
        QVERIFY(alice);
        // The spies must exist before removeAccount, or an early signal would go uncounted.
        QSignalSpy removed(alice.data(), &AccountCore::removed);
        QSignalSpy failed(alice.data(), &AccountCore::removeFailed);
        alice->removeAccount();
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(failed.count(), 0);
        QTRY_COMPARE(int(alice->getRegistrationState()), int(TavrelEnums::RegistrationState::Cleared));
        QCOMPARE(accounts(), 3);
        QCOMPARE(store.read(u"line-secret/alice@example.com"_s).status, SecureKeyStore::NotFound);
        QCOMPARE(store.read(u"line-secret/carl@example.com"_s).bytes, QByteArray("pw:carlpw"));
        QVERIFY(!historyLocals().contains(u"sip:alice@example.com"_s));
    }

    // Two accounts of one line: removing one keeps the secret the other still uses.
    void sharedLineKeepsSecret() {
        NativeSecureKeyStore store;
        QCOMPARE(store.write(u"line-secret/dora@example.com"_s, "pw:dorapw"), SecureKeyStore::WriteStatus::Written);
        const auto dora = accountOf("dora");
        QVERIFY(dora);
        QSignalSpy removed(dora.data(), &AccountCore::removed);
        dora->removeAccount();
        QTRY_COMPARE(removed.count(), 1);
        // Three accounts were left by the previous test; one dora goes, leaving carl and the other
        // dora.
        QCOMPARE(accounts(), 2);
        QCOMPARE(store.read(u"line-secret/dora@example.com"_s).bytes, QByteArray("pw:dorapw"));
    }

    // A keychain that cannot delete: the account stays and the failure is reported.
    void keychainRefusalKeepsAccount() {
        const auto carl = accountOf("carl");
        QVERIFY(carl);
        QSignalSpy removed(carl.data(), &AccountCore::removed);
        QSignalSpy failed(carl.data(), &AccountCore::removeFailed);
        // The keyring stays dead from here on, so a test that needs it has to be declared above
        // this one.
        QVERIFY(s_bus->killKeyring());
        carl->removeAccount();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        // Lets pending SDK work finish first, so that a late removal would still show in the
        // checks below.
        waitSdkIdle();
        QCOMPARE(removed.count(), 0);
        QCOMPARE(accounts(), 2);
        QCOMPARE(int(carl->getRegistrationState()), int(TavrelEnums::RegistrationState::Ok));
    }
};

int main(int argc, char *argv[]) {
    ProgramFolders folders;
    if (!folders.make())
        return 1;
    // The keychain of this test only: its daemon is killed by the last test.
    PrivateSessionBus bus;
    if (!bus.startWithKeyring())
        return 1;
    s_bus = &bus;
    int result = 0;
    {
        // This scope destroys the test and then the application before the bus stops, so their
        // teardown still has a running bus.
        App app(argc, argv);
        TestAccountRemoval test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.stop();
    return result;
}

#include "tst_AccountRemoval.moc"
