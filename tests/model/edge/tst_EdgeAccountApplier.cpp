/*
 * Moves real SDK accounts from one server to another through SdkAccountPort, directly and by way
 * of EdgeAccountApplier. The port is a template over TestAccountApi, whose static core
 * makeAccounts replaces, so a test first makes its accounts and then exercises the port. Results
 * are mostly read back from the accounts themselves with routeOf and serverOf, not taken from the
 * port's own word. Refusals are injected through TestControl, and cleanup drops the accounts and
 * the core after each data row.
 */
#include "model/edge/EdgeAccountApplier.h"
#include "model/edge/SdkAccountPort.h"

#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The account adapter over a test's own SDK core (not started, so nothing registers).
struct TestAccountApi {
    using Account = tavrel::Account;
    using Address = tavrel::Address;
    // Static because Port receives this type, not an object of it. It is null outside a test,
    // which accounts() and defaultAccount() answer with an empty list and a null pointer.
    static inline std::shared_ptr<tavrel::Core> core;

    static std::vector<std::shared_ptr<Account>> accounts() {
        std::vector<std::shared_ptr<Account>> list;
        if (!core)
            return list;
        // The default account comes first and is skipped in the loop below, so it is not listed
        // twice. With accounts A, B and C and B the default, the result is B, A, C.
        if (const auto preferred = core->getDefaultAccount())
            list.push_back(preferred);
        for (const auto &account : core->getAccountList())
            if (account != core->getDefaultAccount())
                list.push_back(account);
        return list;
    }
    static std::shared_ptr<Account> defaultAccount() { return core ? core->getDefaultAccount() : nullptr; }
    static std::shared_ptr<Address> createAddress(const QString &text) {
        return tavrel::Factory::get()->createAddress(text.toStdString());
    }
    // Needs a non-null address, as it is dereferenced directly.
    static QString toString(const std::shared_ptr<const Address> &address) {
        return QString::fromStdString(address->asString());
    }
};
using Port = SdkAccountPort<TestAccountApi>;

// Server and route of each account that makeAccounts creates, and so also the expected place after
// a refused move.
const QString kOld = u"sip:old.example.com:5061;transport=tls"_s;

Edge edgeAt(const QString &host, quint16 port) {
    Edge e;
    e.code = u"eu1"_s;
    e.name = u"Madrid A"_s;
    e.host = host;
    e.port = port;
    // Thirty-two equal bytes in Base64, 44 characters. No test here compares the pin with a
    // certificate.
    e.pins = {QString::fromLatin1(QByteArray(32, '\x01').toBase64())};
    return e;
}

} // namespace

// The account port and the applier over real SDK accounts: all accounts move together or none
// does, and a move counts only when every account reads back the edge.
class TestEdgeAccountApplier : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // In creation order, so index i is the account "agent i" whatever order
    // TestAccountApi::accounts() returns. The refusing column relies on this.
    std::vector<std::shared_ptr<tavrel::Account>> m_accounts;

    // Replaces the core and the account list, so a test may call it again midway to get a
    // different set, as applyRefused does.
    void makeAccounts(int count) {
        auto config = tavrel::Factory::get()->createConfig(m_dir.filePath(u"rc%1"_s.arg(QTest::currentDataTag()))
                                                               .toStdString());
        TestAccountApi::core = tavrel::Factory::get()->createCoreWithConfig(config, nullptr);
        QVERIFY(TestAccountApi::core);
        m_accounts.clear();
        for (int i = 0; i < count; ++i) {
            auto params = TestAccountApi::core->createAccountParams();
            params->setIdentityAddress(tavrel::Factory::get()->createAddress("sip:agent" + std::to_string(i) +
                                                                            "@example.com"));
            params->setServerAddress(tavrel::Factory::get()->createAddress(kOld.toStdString()));
            params->setRoutesAddresses({tavrel::Factory::get()->createAddress(kOld.toStdString())});
            // The server names are made up, so the accounts must not try to register there.
            params->enableRegister(false);
            auto account = TestAccountApi::core->createAccount(params);
            QCOMPARE(TestAccountApi::core->addAccount(account), 0);
            m_accounts.push_back(account);
        }
    }
    // The first route only, or an empty string when the account has none.
    QString routeOf(size_t i) const {
        const auto routes = m_accounts[i]->getParams()->getRoutesAddresses();
        return routes.empty() ? QString() : QString::fromStdString(routes.front()->asString());
    }
    QString serverOf(size_t i) const {
        return QString::fromStdString(m_accounts[i]->getParams()->getServerAddress()->asString());
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Lets go of the accounts before the core, so that none held here outlives it. Without the
    // reset the static core would stay until the program ends.
    void cleanup() {
        m_accounts.clear();
        TestAccountApi::core.reset();
    }

    // A refusal by one account puts the already written ones back and still writes the rest,
    // which are restored too.
    void commitAll_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("refusing"); // -1: none
        QTest::newRow("three accept") << 3 << -1;
        QTest::newRow("second refuses") << 3 << 1;
        QTest::newRow("first refuses") << 3 << 0;
        QTest::newRow("no account") << 0 << -1;
    }
    void commitAll() {
        QFETCH(int, count);
        QFETCH(int, refusing);
        makeAccounts(count);
        // Has to follow makeAccounts, which fills m_accounts, and come before the commit that is
        // to be refused.
        if (refusing >= 0)
            tavrel::TestControl::failNextSetParams(m_accounts[size_t(refusing)]);
        Port port;
        const AccountEdgeState target = signInState(edgeAt(u"new.example.com"_s, 5061));
        // With no account there is nothing to move, and that counts as failure: count 0 expects
        // false although nobody refuses.
        QCOMPARE(port.commitAll(target), count > 0 && refusing < 0);
        for (size_t i = 0; i < m_accounts.size(); ++i) {
            // One refusal decides for all: with refusing = 1, accounts 0, 1 and 2 are each
            // expected back at the old address, in server and route alike.
            const QString expected = refusing < 0 ? target.serverAddress : kOld;
            QVERIFY2(sameEndpoint(serverOf(i), expected), qPrintable(serverOf(i)));
            QVERIFY2(sameEndpoint(routeOf(i), expected), qPrintable(routeOf(i)));
        }
    }

    // The core exists but holds no account: reading gives an empty state, and writing that state
    // back reports failure.
    void readWithoutAccount() {
        makeAccounts(0);
        Port port;
        const AccountEdgeState state = port.read();
        QVERIFY(state.serverAddress.isEmpty());
        QVERIFY(state.routes.isEmpty());
        QVERIFY(!state.outboundProxyEnabled);
        QVERIFY(!port.commit(state));
        QVERIFY(port.readAll().isEmpty());
    }

    // Addresses that are no SIP address change nothing.
    void unparsableAddress() {
        makeAccounts(1);
        Port port;
        // First a bad server with a good route, then a good server with a bad route, so that each
        // address is shown to be checked by itself.
        QVERIFY(!port.commitAll({u"not an address"_s, {kOld}, true}));
        QVERIFY(!port.commitAll({kOld, {u"<<bad"_s}, true}));
        QVERIFY(sameEndpoint(serverOf(0), kOld));
    }

    void apply_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("edgePort");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("ok");
        // The port differs from the old 5061 too, so host and port both have to move. Each later
        // row spoils one property of the edge.
        QTest::newRow("valid edge") << u"new.example.com"_s << 5062 << true << true;
        QTest::newRow("underscore host") << u"new_1.example.com"_s << 5061 << true << false;
        QTest::newRow("port 0") << u"new.example.com"_s << 0 << true << false;
        QTest::newRow("disabled") << u"new.example.com"_s << 5061 << false << false;
    }
    void apply() {
        QFETCH(QString, host);
        QFETCH(int, edgePort);
        QFETCH(bool, enabled);
        QFETCH(bool, ok);
        makeAccounts(2);
        Port port;
        EdgeAccountApplier applier(&port);
        Edge edge = edgeAt(host, quint16(edgePort));
        edge.enabled = enabled;
        QCOMPARE(applier.apply(edge), ok);
        // Runs on the accounts that apply() has just handled. In the valid row they are already at
        // the edge, and the call must still succeed.
        QCOMPARE(applier.applyExplicit(edge), ok);
        const QString expected = ok ? EdgeUri::build(edge) : kOld;
        for (size_t i = 0; i < m_accounts.size(); ++i)
            QVERIFY2(sameEndpoint(routeOf(i), expected), qPrintable(routeOf(i)));
        // Tells where the accounts are, not whether the last move worked, so it has a value in the
        // refused rows too: the old host.
        const auto applied = applier.applied();
        QVERIFY(applied);
        QCOMPARE(applied->host, ok ? host : u"old.example.com"_s);
    }

    // A refused write is a failed move and leaves every account where it was.
    void applyRefused() {
        makeAccounts(2);
        tavrel::TestControl::failNextSetParams(m_accounts[1]);
        Port port;
        EdgeAccountApplier applier(&port);
        QVERIFY(!applier.apply(edgeAt(u"new.example.com"_s, 5061)));
        QVERIFY(sameEndpoint(routeOf(0), kOld));
        QVERIFY(sameEndpoint(routeOf(1), kOld));
        // The same port and applier now meet a core without accounts, since they reach it through
        // the static member. The move fails and applied() has no value.
        makeAccounts(0);
        QVERIFY(!applier.apply(edgeAt(u"new.example.com"_s, 5061)));
        QVERIFY(!applier.applied());
    }

    // Without routes the server address tells where the account is; a route that is no SIP
    // URI tells nothing.
    void appliedEndpoint() {
        makeAccounts(1);
        // Edits a clone, which takes effect only through setParams below. The new host and port
        // 5070 differ from the old address, so the result can only come from the server address.
        auto params = m_accounts[0]->getParams()->clone();
        params->setRoutesAddresses({});
        params->setServerAddress(tavrel::Factory::get()->createAddress("sip:server.example.com:5070;transport=tls"));
        QCOMPARE(m_accounts[0]->setParams(params), 0);
        Port port;
        EdgeAccountApplier applier(&port);
        auto applied = applier.applied();
        QVERIFY(applied);
        QCOMPARE(applied->host, u"server.example.com"_s);
        QCOMPARE(int(applied->port), 5070);
        QVERIFY(!port.read().outboundProxyEnabled);
    }
};

// The Q_OBJECT class is declared in this source file, so its moc output has to be included after
// it.
QTEST_GUILESS_MAIN(TestEdgeAccountApplier)
#include "tst_EdgeAccountApplier.moc"
