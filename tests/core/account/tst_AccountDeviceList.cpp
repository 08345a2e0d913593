// The devices of an account fetched from the platform simulator's account manager over the real
// SDK thread: rows in the manager's order and reversed in the proxy, deletion followed by a new
// fetch, the two error texts, no request without an account manager address, the same account
// set again, and an account set before the list is wired. Views run under QAbstractItemModelTester.
#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountDeviceList.h"
#include "core/account/AccountDeviceProxy.h"
#include "core/account/AccountGui.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sim/AccountManagerService.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestAccountDeviceList : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_sim;
    QSharedPointer<AccountCore> m_account;
    std::unique_ptr<LogCapture> m_logs;

    static QStringList names(const QAbstractItemModel &model) {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row) {
            auto *handle = model.data(model.index(row, 0)).value<AccountDeviceGui *>();
            list << (handle ? handle->getCore()->getDeviceName() : u"?"_s);
            delete handle;
        }
        return list;
    }
    AccountDeviceGui *handleAt(const QAbstractItemModel &model, int row) {
        return model.data(model.index(row, 0)).value<AccountDeviceGui *>();
    }
    // Fetches that reached the manager: each is asked twice, first without the digest proof.
    qsizetype fetches() {
        const auto requests = m_sim.requestsTo(u"/accounts/api/accounts/me/devices"_s);
        return std::count_if(requests.begin(), requests.end(),
                             [](const sim::SimRequest &r) { return r.hasHeader("Authorization"); });
    }
    void setDevices(const QList<sim::AccountManagerService::Device> &devices) {
        m_sim.accountManager().accounts[u"dave"_s].devices = devices;
    }
    void setManagerUrl(const QString &url) {
        inSdk([&] { m_core->getConfig()->setString("account_creator", "url", url.toStdString()); });
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        sim::AccountManagerService::Account dave;
        dave.username = u"dave"_s;
        dave.password = u"pw-dave"_s;
        m_sim.accountManager().accounts.insert(dave.username, dave);

        QVERIFY(startCoreModel(u"ruruaccountdevices"_s, "[ui]\nrc_version=10\n"));
        const std::string domain = m_sim.world().sipDomain.toStdString();
        m_account = inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:dave@" + domain));
            params->setServerAddress(tavrel::Address::parse("sip:" + domain + ";transport=tls"));
            params->enableRegister(false);
            auto account = m_core->createAccount(params);
            m_core->addAccount(account);
            m_core->addAuthInfo(tavrel::Factory::get()->createAuthInfo("dave", "", "pw-dave", "", "", domain));
            return AccountCore::create(account);
        });
        QVERIFY(m_account);
    }
    void cleanupTestCase() {
        m_account.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitSdkIdle();
        stopCoreModel();
        m_sim.stop();
    }
    void init() {
        m_logs = std::make_unique<LogCapture>();
        setManagerUrl(m_sim.accountManagerUrl().toString());
        setDevices({{u"a"_s, u"Desk A"_s, u"UA/1"_s, 1700000000},
                    {u"b"_s, u"Laptop B"_s, u"UA/2"_s, 1700000100},
                    {u"c"_s, u"Phone C"_s, u"UA/3"_s, 1700000200}});
        m_sim.clearRequests();
    }
    void cleanup() {
        waitSdkIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList faults;
        for (const QString &line : m_logs->lines())
            if (line.contains(u"FAIL!"_s) && !line.contains(u"canConvert<QString>"_s) && !line.contains(u"Compared values"_s))
                faults << line;
        m_logs.reset();
        QCOMPARE(faults, QStringList());
    }

    // Fault caught: rows in another order than the manager's, the proxy not reversing them, a
    // record's fields mixed up, or a handle shared between reads.
    void listsInOrderAndProxyReversed() {
        AccountDeviceProxy proxy;
        new QAbstractItemModelTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning, &proxy);
        new QAbstractItemModelTester(proxy.getList(), QAbstractItemModelTester::FailureReportingMode::Warning, &proxy);
        QSignalSpy set(&proxy, &AccountDeviceProxy::devicesSet);
        QVERIFY(set.isValid());
        auto *handle = new AccountGui(m_account);
        proxy.setAccount(handle);
        delete handle;
        QVERIFY(set.wait(60000));
        QCOMPARE(names(*proxy.getList()), (QStringList{u"Desk A"_s, u"Laptop B"_s, u"Phone C"_s}));
        QCOMPARE(names(proxy), (QStringList{u"Phone C"_s, u"Laptop B"_s, u"Desk A"_s}));
        QCOMPARE(proxy.rowCount(), 3);

        AccountDeviceGui *first = handleAt(*proxy.getList(), 1);
        AccountDeviceGui *second = handleAt(*proxy.getList(), 1);
        QVERIFY(first && second && first != second);
        QCOMPARE(first->getCore(), second->getCore());
        QCOMPARE(first->getCore()->getUserAgent(), u"UA/2"_s);
        QCOMPARE(first->getCore()->getLastUpdateTimestamp(), QDateTime::fromSecsSinceEpoch(1700000100));
        QCOMPARE(first->getCore()->getLastUpdateTimestamp().timeSpec(), Qt::LocalTime);
        delete first;
        delete second;
        QVERIFY(!proxy.getList()->data(proxy.getList()->index(0, 0), 1).isValid());
        QVERIFY(!proxy.getList()->data(proxy.getList()->index(3, 0), 0).isValid());

        AccountGui *read = proxy.getAccount();
        QVERIFY(read);
        QCOMPARE(read->getCore(), m_account.data());
        delete read;
    }

    // Fault caught: a second fetch for the same account, or rows dropped when no account is set.
    void sameAccountAgainAndNoAccount() {
        auto list = AccountDeviceList::create();
        QSignalSpy set(list.data(), &AccountDeviceList::devicesSet);
        list->setAccount(m_account);
        QVERIFY(set.wait(60000));
        list->setAccount(m_account);
        waitSdkIdle();
        QCOMPARE(fetches(), 1);
        list->setAccount(nullptr);
        waitSdkIdle();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(fetches(), 1);
    }

    // Fault caught: an account set before the list is wired never fetched, or fetched twice.
    void accountSetBeforeReady() {
        auto list = AccountDeviceList::create(m_account);
        QVERIFY(!list->isReady());
        QSignalSpy set(list.data(), &AccountDeviceList::devicesSet);
        QVERIFY(set.wait(60000));
        QVERIFY(list->isReady());
        waitSdkIdle();
        QCOMPARE(fetches(), 1);
        QCOMPARE(set.size(), 1);
    }

    // Fault caught: a deleted device still shown, or the list not fetched again.
    void deletionRefetches() {
        AccountDeviceProxy proxy;
        new QAbstractItemModelTester(proxy.getList(), QAbstractItemModelTester::FailureReportingMode::Warning, &proxy);
        QSignalSpy set(&proxy, &AccountDeviceProxy::devicesSet);
        auto *account = new AccountGui(m_account);
        proxy.setAccount(account);
        delete account;
        QVERIFY(set.wait(60000));
        AccountDeviceGui *laptop = handleAt(*proxy.getList(), 1);
        proxy.deleteDevice(laptop);
        delete laptop;
        QVERIFY(set.wait(60000));
        QCOMPARE(names(*proxy.getList()), (QStringList{u"Desk A"_s, u"Phone C"_s}));
        QCOMPARE(m_sim.accountManager().accounts.value(u"dave"_s).devices.size(), 2);
    }

    // Fault caught: a refused deletion worded as a fetch failure, or rows changed by it.
    void refusedDeletionKeepsRows() {
        AccountDeviceProxy proxy;
        QSignalSpy set(&proxy, &AccountDeviceProxy::devicesSet);
        QSignalSpy error(&proxy, &AccountDeviceProxy::requestError);
        QVERIFY(error.isValid());
        auto *account = new AccountGui(m_account);
        proxy.setAccount(account);
        delete account;
        QVERIFY(set.wait(60000));
        setDevices({{u"a"_s, u"Desk A"_s, u"UA/1"_s, 1700000000}}); // "b" went elsewhere meanwhile
        AccountDeviceGui *laptop = handleAt(*proxy.getList(), 1);
        proxy.deleteDevice(laptop);
        delete laptop;
        QVERIFY(error.wait(60000));
        QCOMPARE(error.first().first().toString(), u"Device not found"_s);
        QCOMPARE(proxy.getList()->rowCount(), 3);
    }

    void fetchErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("server error") << 500 << u"Error retrieving devices : boom"_s;
        QTest::newRow("refused") << 403 << u"Error retrieving devices : boom"_s;
    }
    // Fault caught: a failed fetch silent, or its text without the fixed wording.
    void fetchErrors() {
        QFETCH(int, status);
        QFETCH(QString, text);
        m_sim.script().next("GET", u"/accounts/api/accounts/me/devices"_s,
                            sim::SimAnswer::json(status, {{u"message"_s, u"boom"_s}}));
        auto list = AccountDeviceList::create();
        QSignalSpy error(list.data(), &AccountDeviceList::requestError);
        list->setAccount(m_account);
        QTRY_COMPARE_WITH_TIMEOUT(error.size(), 1, 60000);
        QCOMPARE(error.first().first().toString(), text);
        QCOMPARE(list->rowCount(), 0);
    }

    // Fault caught: a request sent without an account manager, or a signal for it.
    void noManagerUrlNoRequest() {
        setManagerUrl(QString());
        auto list = AccountDeviceList::create();
        QSignalSpy set(list.data(), &AccountDeviceList::devicesSet);
        QSignalSpy error(list.data(), &AccountDeviceList::requestError);
        QTRY_VERIFY_WITH_TIMEOUT(list->isReady(), 60000);
        list->setAccount(m_account);
        waitSdkIdle();
        QCOMPARE(fetches(), 0);
        QCOMPARE(set.size(), 0);
        QCOMPARE(error.size(), 0);
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(m_logs->count(QtInfoMsg, u"No account manager url, skip devices request"_s) >= 1);
    }

    // Fault caught: an empty answer taken as a failure.
    void noDevices() {
        setDevices({});
        auto list = AccountDeviceList::create();
        QSignalSpy set(list.data(), &AccountDeviceList::devicesSet);
        list->setAccount(m_account);
        QVERIFY(set.wait(60000));
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(m_logs->count(QtDebugMsg, u"Add 0 devices"_s) >= 1);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAccountDeviceList>(argc, argv);
}

#include "tst_AccountDeviceList.moc"
