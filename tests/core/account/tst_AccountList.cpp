#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountGui.h"
#include "core/account/AccountList.h"
#include "core/account/AccountProxy.h"
#include "model/core/CoreModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// The application's account list and its sorted, filtered views over the real core owner:
// rebuilds on the SDK's account events, the default account, and the views' rows while
// accounts come and go.
class TestAccountList : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<AccountList> m_list;
    std::unique_ptr<LogCapture> m_logs;

    void addAccount(const std::string &user) {
        inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:" + user + "@example.com"));
            params->setServerAddress(tavrel::Address::parse("sip:example.com;transport=tls"));
            params->enableRegister(false);
            m_core->addAccount(m_core->createAccount(params));
        });
    }
    void removeAccount(const std::string &user) {
        inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                if (account->getParams()->getIdentityAddress()->getUsername() == user)
                    m_core->removeAccount(account);
        });
    }
    static QStringList identities(const QAbstractItemModel &model) {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row) {
            auto *handle = model.data(model.index(row, 0)).value<AccountGui *>();
            list << (handle ? handle->getCore()->getIdentityAddress() : u"?"_s);
            delete handle;
        }
        return list;
    }
    static QString identity(AccountGui *handle) {
        const QString text = handle ? handle->getCore()->getIdentityAddress() : QString();
        delete handle;
        return text;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruaccountlist"_s, "[ui]\nrc_version=10\n"));
        m_list = AccountList::create();
        App::getInstance()->setAccountList(m_list);
        // Warnings only: every read of a row gives a new handle, which the tester's equality
        // rules cannot fit; its structural findings are checked after each test.
        new QAbstractItemModelTester(m_list.data(), QAbstractItemModelTester::FailureReportingMode::Warning,
                                     m_list.data());
        QTRY_VERIFY(m_list->isInitialized());
    }
    void cleanupTestCase() {
        App::getInstance()->setAccountList(nullptr);
        m_list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitSdkIdle();
        stopCoreModel();
    }
    void init() {
        m_logs = std::make_unique<LogCapture>();
    }
    void cleanup() {
        waitSdkIdle();
        QStringList faults;
        for (const QString &line : m_logs->lines())
            if (line.contains(u"FAIL!"_s) && !line.contains(u"canConvert<QString>"_s) &&
                !line.contains(u"Compared values"_s))
                faults << line;
        m_logs.reset();
        QCOMPARE(faults, QStringList());
    }

    // No account: initialized, empty, no default; a proxy made now starts initialized.
    void empty() {
        QCOMPARE(m_list->rowCount(), 0);
        QVERIFY(!m_list->getHaveAccount());
        QCOMPARE(m_list->getDefaultAccountCore(), nullptr);
        AccountProxy proxy;
        QSignalSpy initialized(&proxy, &AccountProxy::initializedChanged);
        QVERIFY(proxy.isInitialized());
        QCOMPARE(proxy.getDefaultAccount(), nullptr);
        QCOMPARE(proxy.firstAccount(), nullptr);
        QVERIFY(!proxy.getHaveAccount());
        QCOMPARE(initialized.count(), 0);
        QCOMPARE(m_list->data(m_list->index(0, 0), 0), QVariant());
    }

    // Accounts added and removed while a view sorts and filters: rows follow, the SDK's first
    // account becomes the default, and haveAccount follows the count.
    void addRemoveSortedFiltered() {
        AccountProxy sorted;
        AccountProxy filtered;
        new QAbstractItemModelTester(&sorted, QAbstractItemModelTester::FailureReportingMode::Warning, &sorted);
        new QAbstractItemModelTester(&filtered, QAbstractItemModelTester::FailureReportingMode::Warning, &filtered);
        filtered.setFilterText(u"R.L"_s);
        QSignalSpy have(&sorted, &AccountProxy::haveAccountChanged);

        addAccount("zoe");
        QTRY_COMPARE(m_list->rowCount(), 1);
        QTRY_VERIFY(have.count() >= 1);
        QVERIFY(sorted.getHaveAccount());
        addAccount("carl");
        addAccount("Bert");
        addAccount("dr.l");
        QTRY_COMPARE(m_list->rowCount(), 4);
        QCOMPARE(identities(*m_list), (QStringList{u"sip:zoe@example.com"_s, u"sip:carl@example.com"_s,
                                                   u"sip:Bert@example.com"_s, u"sip:dr.l@example.com"_s}));
        // Code units: upper-case letters before lower-case ones.
        QCOMPARE(identities(sorted), (QStringList{u"sip:Bert@example.com"_s, u"sip:carl@example.com"_s,
                                                  u"sip:dr.l@example.com"_s, u"sip:zoe@example.com"_s}));
        // The dot is taken literally, the case is not.
        QCOMPARE(identities(filtered), QStringList{u"sip:dr.l@example.com"_s});
        QCOMPARE(identity(sorted.getDefaultAccount()), u"sip:zoe@example.com"_s);
        QCOMPARE(identity(sorted.firstAccount()), u"sip:zoe@example.com"_s);

        filtered.setFilterText(u"*"_s);
        QCOMPARE(filtered.rowCount(), 4);
        filtered.setFilterText(u"CARL"_s);
        QCOMPARE(identities(filtered), QStringList{u"sip:carl@example.com"_s});

        // Removing the default: the core names the first remaining account.
        removeAccount("zoe");
        QTRY_COMPARE(m_list->rowCount(), 3);
        QTRY_COMPARE(identity(sorted.getDefaultAccount()), u"sip:carl@example.com"_s);
        QCOMPARE(identities(filtered), QStringList{u"sip:carl@example.com"_s});
        removeAccount("carl");
        QTRY_COMPARE(m_list->rowCount(), 2);
        QCOMPARE(filtered.rowCount(), 0);
        QCOMPARE(identities(sorted), (QStringList{u"sip:Bert@example.com"_s, u"sip:dr.l@example.com"_s}));
        removeAccount("Bert");
        removeAccount("dr.l");
        QTRY_COMPARE(m_list->rowCount(), 0);
        QTRY_VERIFY(!sorted.getHaveAccount());
        QVERIFY(m_list->isInitialized());
        QCOMPARE(sorted.getDefaultAccount(), nullptr);
    }

    // Addresses match exactly; with two equal ones the first row wins.
    void findByAddress() {
        addAccount("anna");
        QTRY_COMPARE(m_list->rowCount(), 1);
        QVERIFY(m_list->findAccountByAddress(u"sip:anna@example.com"_s));
        QCOMPARE(m_list->findAccountByAddress(u"sip:ANNA@example.com"_s), nullptr);
        QCOMPARE(m_list->findAccountByAddress(u"anna"_s), nullptr);
        removeAccount("anna");
        QTRY_COMPARE(m_list->rowCount(), 0);
    }

    // Choosing a default goes through the SDK and comes back as a new default of the list.
    void chooseDefault() {
        addAccount("first");
        addAccount("second");
        QTRY_COMPARE(m_list->rowCount(), 2);
        AccountProxy proxy;
        QSignalSpy changed(&proxy, &AccountProxy::defaultAccountChanged);
        const auto second = m_list->findAccountByAddress(u"sip:second@example.com"_s);
        QVERIFY(second);
        emit second->lSetDefaultAccount();
        QTRY_COMPARE(m_list->getDefaultAccountCore(), second);
        QTRY_VERIFY(changed.count() >= 1);
        QCOMPARE(identity(proxy.getDefaultAccount()), u"sip:second@example.com"_s);
        QTRY_VERIFY(second->getIsDefaultAccount());
        // A bearer account: initialized goes false, then true again.
        QSignalSpy initialized(&proxy, &AccountProxy::initializedChanged);
        inSdk([&] { emit CoreModel::getInstance()->bearerAccountAdded(); });
        QTRY_COMPARE(initialized.count(), 2);
        QVERIFY(proxy.isInitialized());
        // lUpdate without argument rebuilds without touching the initialized flag.
        QSignalSpy listInitialized(m_list.data(), &AccountList::initializedChanged);
        QSignalSpy reset(m_list.data(), &QAbstractItemModel::modelReset);
        emit m_list->lUpdate();
        QTRY_COMPARE(reset.count(), 1);
        QCOMPARE(listInitialized.count(), 0);
        removeAccount("first");
        removeAccount("second");
        QTRY_COMPARE(m_list->rowCount(), 0);
    }

    // A presence the user chose is published again for the rebuilt objects.
    void explicitPresenceRepublished() {
        addAccount("pia");
        QTRY_COMPARE(m_list->rowCount(), 1);
        inSdk([&] { m_core->getConfig()->setString("proxy_0", "explicit_presence", "Busy"); });
        // The requests are made right after the rows are replaced.
        QStringList requests;
        const auto watch = connect(m_list.data(), &QAbstractItemModel::modelReset, this, [&] {
            for (const auto &row : m_list->getSharedList<AccountCore>())
                connect(row.data(), &AccountCore::lSetPresence, this,
                        [&requests](TavrelEnums::Presence presence, bool user, bool reset) {
                            requests << u"%1 %2 %3"_s.arg(TavrelEnums::toString(presence)).arg(user).arg(reset);
                        });
        });
        QSignalSpy reset(m_list.data(), &QAbstractItemModel::modelReset);
        emit m_list->lUpdate();
        QTRY_COMPARE(reset.count(), 1);
        disconnect(watch);
        const auto row = m_list->getSharedList<AccountCore>().first();
        QCOMPARE(int(row->getExplicitPresence()), int(TavrelEnums::Presence::Busy));
        QCOMPARE(requests, QStringList{u"Busy 1 0"_s});
        removeAccount("pia");
        QTRY_COMPARE(m_list->rowCount(), 0);
        inSdk([&] { m_core->getConfig()->cleanEntry("proxy_0", "explicit_presence"); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAccountList>(argc, argv);
}

#include "tst_AccountList.moc"
