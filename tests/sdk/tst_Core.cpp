/*
 * Exercises the SDK core, its configuration, accounts, codecs, URL interpretation, contact search
 * and flat C interface with Qt Test. A call on a core changes its state at once, but the notices
 * about the change wait until iterate() runs, so the event tests record callbacks in a listener,
 * call iterate() and compare the record with an expected list. makeAccount() supplies accounts
 * that belong to a core but still have to be added to it. Forced failures and directory answers
 * are set up through TestControl. A test that needs a core builds its own, while the temporary
 * directory is shared, so configuration file names must differ between tests.
 */
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "sdk/TestControl.h"
#include "sdk/c/tavrel_c.h"

#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace tavrel;

namespace {
// Turns core callbacks into short text entries in arrival order, so one vector comparison checks
// which events came, how often and in what sequence. States are logged by their numeric value,
// which means renumbering an enumerator breaks the expected lists.
class Events : public CoreListener {
public:
    void onGlobalStateChanged(const std::shared_ptr<Core> &, GlobalState state, const std::string &) override {
        log.push_back("global " + std::to_string(int(state)));
    }
    void onConfiguringStatus(const std::shared_ptr<Core> &, ConfiguringState status, const std::string &) override {
        log.push_back("configuring " + std::to_string(int(status)));
    }
    void onAccountAdded(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &a) override {
        log.push_back("added " + a->getParams()->getIdentityAddress()->getUsername());
    }
    void onAccountRemoved(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &a) override {
        log.push_back("removed " + a->getParams()->getIdentityAddress()->getUsername());
    }
    void onDefaultAccountChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &a) override {
        // The pointer is tested first, so a notice without an account is logged as "default none"
        // and not dereferenced.
        log.push_back("default " + (a ? a->getParams()->getIdentityAddress()->getUsername() : std::string("none")));
    }
    std::vector<std::string> log;
};

// Flattens each answer into "friend | address | display name" lines that a data row can spell out.
// The callback receives only the search, so the results are fetched from it with getLastSearch().
// Lines pile up over several deliveries and are not cleared, so they must be compared after the
// first one.
class SearchAnswers : public MagicSearchListener {
public:
    void onSearchResultsReceived(const std::shared_ptr<MagicSearch> &search) override {
        for (const auto &result : search->getLastSearch()) {
            // Either half may be missing: a bare directory address has no friend, and a friend
            // without addresses has no address.
            const auto contact = result->getFriend();
            const auto address = result->getAddress();
            answers << QStringLiteral("%1 | %2 | %3")
                           .arg(contact ? QString::fromStdString(contact->getName()) : QStringLiteral("-"),
                                address ? QString::fromStdString(address->asStringUriOnly()) : QStringLiteral("-"),
                                address ? QString::fromStdString(address->getDisplayName()) : QStringLiteral("-"));
        }
        // Counted outside the loop, so an answer with no results still counts and can be told from
        // no answer.
        ++deliveries;
    }
    QStringList answers;
    int deliveries = 0;
};

// Records which search an answer belongs to, by reading getLastSearchNumber() during the callback.
class SearchNumbers : public MagicSearchListener {
public:
    explicit SearchNumbers(std::vector<unsigned int> &numbers) : m_numbers(numbers) {}
    void onSearchResultsReceived(const std::shared_ptr<MagicSearch> &search) override {
        m_numbers.push_back(search->getLastSearchNumber());
    }

private:
    // Held by reference: the vector must outlive the time this listener is registered.
    std::vector<unsigned int> &m_numbers;
};

std::shared_ptr<Account> makeAccount(const std::shared_ptr<Core> &core, const std::string &user) {
    auto params = core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:" + user + "@example.org"));
    params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
    return core->createAccount(params);
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. A new test therefore has to be declared among the private slots
// to be run.
class TestCore : public QObject {
    Q_OBJECT

private slots:
    void startGoesThroughStates();
    void startFailureForced();
    void forcedFailuresStayWithTheirObject();
    void eventsOnlyFromIterate();
    void nestedIterateReturnsAtOnce();
    void policySettersReadBack();
    void payloadTypeOrder();
    void accountsPersistAcrossCores();
    void defaultAccount();
    void addAccountRefusals();
    void interpretUrl_data();
    void interpretUrl();
    void dialPlans();
    void flatInterface();
    void droppedAfterStopIsDestroyed();
    void accountsAddedBeforeStartSurvive();
    void codecOrderAndEnablementPersist();
    void contactSearchResults_data();
    void contactSearchResults();

private:
    // Lives as long as the test object, so files written by one test are still there for the next.
    // The directory is deleted with the object.
    QTemporaryDir m_dir;
};

// start() works synchronously as far as the state goes, while the path it took reaches listeners
// later.
void TestCore::startGoesThroughStates() {
    auto core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    auto events = std::make_shared<Events>();
    core->addListener(events);
    QCOMPARE(core->getGlobalState(), GlobalState::Off);
    QCOMPARE(core->start(), 0);
    QCOMPARE(core->getGlobalState(), GlobalState::On);
    // The core is already On here, yet nothing has been reported, because only iterate() hands out
    // the queued events.
    QVERIFY(events->log.empty());
    core->iterate();
    // One iterate() delivers the whole queue. The configuring status falls between the global
    // states 4 and 2, and the state that start() ended in comes last.
    const std::vector<std::string> expected{"global 1", "global 4", "configuring 2", "global 2"};
    QCOMPARE(events->log, expected);
    // A core that is already running refuses a second start with a non-zero result.
    QVERIFY(core->start() != 0);
    core->stop();
    // The notice of the stop is queued too, so log.back() can show it only after this call.
    core->iterate();
    QCOMPARE(core->getGlobalState(), GlobalState::Off);
    QCOMPARE(events->log.back(), std::string("global 0"));
}

// A failed start must leave the core Off and reusable: once the switch is cleared, the same object
// starts normally.
void TestCore::startFailureForced() {
    auto core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    TestControl::forceStartFailure(core, true);
    QVERIFY(core->start() != 0);
    QCOMPARE(core->getGlobalState(), GlobalState::Off);
    TestControl::forceStartFailure(core, false);
    QCOMPARE(core->start(), 0);
}

// Forced failures are kept per object outside the core: one core's switch must not reach another
// core, and the factory's "next core fails" must reach exactly the next one.
void TestCore::forcedFailuresStayWithTheirObject() {
    auto forced = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    auto other = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    TestControl::forceStartFailure(forced, true);
    // Unlike the start switch, which stays until it is set to false, this one is used up by one
    // call: adding "ann" to this core gives -1 and adding "ben" right after gives 0.
    TestControl::failNextAddAccount(forced);
    QVERIFY(forced->start() != 0);
    QCOMPARE(other->start(), 0);
    QCOMPARE(other->addAccount(makeAccount(other, "ann")), 0);
    // The start of this core has just failed, and accounts can still be added to it, so the -1
    // comes from the armed failure and not from the core being Off.
    QCOMPARE(forced->addAccount(makeAccount(forced, "ann")), -1);
    QCOMPARE(forced->addAccount(makeAccount(forced, "ben")), 0);

    // Has to come before the core it is meant for is created. It hits "next" and is spent by then,
    // so "after" starts normally.
    TestControl::failNextCoreStart();
    auto next = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    auto after = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    QVERIFY(next->start() != 0);
    QCOMPARE(after->start(), 0);

    auto syncing = Factory::get()->createConfig(m_dir.filePath(QStringLiteral("sync.rc")).toStdString());
    auto plain = Factory::get()->createConfig(m_dir.filePath(QStringLiteral("plain.rc")).toStdString());
    // Both switches are set on one configuration while the other serves as the control: the first
    // must give -1 and read-only, the second 0 and writable, in the same run.
    TestControl::forceSyncFailure(syncing, true);
    TestControl::forceReadonly(syncing, true);
    QCOMPARE(syncing->sync(), -1);
    QVERIFY(syncing->isReadonly());
    QCOMPARE(plain->sync(), 0);
    QVERIFY(!plain->isReadonly());
    // The switches are cleared and the same object is asked again, which shows that a forced
    // failure leaves no lasting mark on the configuration.
    TestControl::forceSyncFailure(syncing, false);
    TestControl::forceReadonly(syncing, false);
    QCOMPARE(syncing->sync(), 0);
    QVERIFY(!syncing->isReadonly());
    // Two of these cores never got started, so this also calls stop() on cores that are Off.
    for (const auto &core : {forced, other, next, after})
        core->stop();
}

// Events of different kinds, from start(), account changes and an injected status, share one queue
// and must come out in the order of the calls.
void TestCore::eventsOnlyFromIterate() {
    auto core = Core::create(Config::create("", ""));
    auto events = std::make_shared<Events>();
    core->addListener(events);
    core->start();
    auto first = makeAccount(core, "ann");
    auto second = makeAccount(core, "ben");
    QCOMPARE(core->addAccount(first), 0);
    QCOMPARE(core->addAccount(second), 0);
    core->removeAccount(second);
    TestControl::injectConfiguringStatus(core, ConfiguringState::Successful, "done");
    QVERIFY(events->log.empty());
    core->iterate();
    // The first account added becomes the default, hence "default ann" right after "added ann".
    // Ben gets no such entry, and removing him changes no default. ben is reported as added
    // although he was gone again before iterate(), so events are not merged or dropped.
    const std::vector<std::string> expected{"global 1",  "global 4",    "configuring 2", "global 2",
                                            "added ann", "default ann", "added ben",     "removed ben",
                                            "configuring 0"};
    QCOMPARE(events->log, expected);
}

void TestCore::nestedIterateReturnsAtOnce() {
    // Fault caught: a callback that spins a local event loop re-entering iterate() and
    // delivering later events before the current one has finished.
    auto core = Core::create(Config::create("", ""));
    // Calls iterate() from inside a callback. The unnamed parameter leaves "core" free to mean the
    // member.
    struct Nesting : CoreListener {
        std::shared_ptr<Core> core;
        std::vector<int> order;
        int depth = 0;
        void onGlobalStateChanged(const std::shared_ptr<Core> &, GlobalState state, const std::string &) override {
            ++depth;
            // Packs state and nesting depth into one number: state 4 at depth 1 gives 41. Were it
            // delivered inside the callback for state 1, the depth would be 2 and the entry 42.
            order.push_back(int(state) * 10 + depth);
            core->iterate();
            --depth;
        }
    };
    auto nesting = std::make_shared<Nesting>();
    nesting->core = core;
    core->addListener(nesting);
    core->start();
    core->iterate();
    // Each entry ends in 1, so no callback ran inside another, and the events held back by the
    // nested calls still arrived in order.
    const std::vector<int> expected{11, 41, 21};
    QCOMPARE(nesting->order, expected);
    core->removeListener(nesting);
    // The listener owns a reference to the core. Unregistering it and dropping that reference
    // leaves no ownership cycle that could keep both alive.
    nesting->core.reset();
}

// Sets a whole application policy first and reads it back afterwards, so a setter that overwrites
// the value of an earlier one is noticed as well.
void TestCore::policySettersReadBack() {
    auto config = Config::createFromString("[sip]\nsip_port=5060\nsip_tls_port=0\n");
    auto core = Core::create(Config::create("", ""));
    core->setMediaEncryption(MediaEncryption::SRTP);
    core->setMediaEncryptionMandatory(true);
    core->setRootCa("/usr/share/ca.pem");
    core->verifyServerCertificates(true);
    core->verifyServerCn(false);
    core->enableVideoCapture(false);
    core->enableVideoDisplay(false);
    core->setUserAgent("Agent", "1.2");
    core->setNortpTimeout(15);
    core->enableFriendListSubscription(false);
    core->disableChat(Reason::Declined);
    core->setLogCollectionUploadServerUrl("");
    // The ports are changed on the object from getTransports() and handed back through
    // setTransports(), then read through a fresh getTransports() call below.
    auto transports = core->getTransports();
    transports->setUdpPort(0);
    transports->setTcpPort(0);
    transports->setTlsPort(-1);
    core->setTransports(transports);

    QCOMPARE(core->getMediaEncryption(), MediaEncryption::SRTP);
    QVERIFY(core->isMediaEncryptionMandatory());
    QCOMPARE(core->getRootCa(), std::string("/usr/share/ca.pem"));
    QVERIFY(core->isVerifyServerCertificates());
    QVERIFY(!core->isVerifyServerCn());
    // Capture and display were switched off separately, and with both off video as a whole counts
    // as disabled.
    QVERIFY(!core->videoEnabled());
    // Name and version are joined with a slash: "Agent" and "1.2" become "Agent/1.2".
    QCOMPARE(core->getUserAgent(), std::string("Agent/1.2"));
    QCOMPARE(core->getNortpTimeout(), 15);
    QVERIFY(!core->isFriendListSubscriptionEnabled());
    QVERIFY(!core->chatEnabled());
    QCOMPARE(core->getTransports()->getUdpPort(), 0);
    QCOMPARE(core->getTransports()->getTlsPort(), -1);
    // The policy lives in the configuration: a core made over it starts with it.
    QCOMPARE(core->getConfig()->getString("sip", "media_encryption", ""), std::string("srtp"));
    auto fromFile = Core::create(config);
    QCOMPARE(fromFile->getTransports()->getUdpPort(), 5060);
    QCOMPARE(fromFile->getTransports()->getTlsPort(), 0);
}

// setAudioPayloadTypes() takes an order, not a new set: types left out stay at the end and unknown
// ones are ignored, so the core keeps its four types.
void TestCore::payloadTypeOrder() {
    auto core = Core::create(Config::create("", ""));
    auto types = core->getAudioPayloadTypes();
    QCOMPARE(types.size(), size_t(4));
    QCOMPARE(types.front()->getMimeType(), std::string("opus"));
    // The core starts with opus, PCMU, PCMA, telephone-event. Reversing puts opus last, which is
    // why the pop_back() that follows removes it.
    std::list<std::shared_ptr<PayloadType>> reordered(types.rbegin(), types.rend());
    reordered.pop_back(); // opus left out: it keeps a place at the end
    reordered.push_front(PayloadType::create("G729", 8000, 1, true)); // not of this core: ignored
    // "types" is a list of shared pointers, so this disables the core's own opus entry. Reordering
    // must not switch it on again.
    types.front()->enable(false);
    core->setAudioPayloadTypes(reordered);
    std::vector<std::string> names;
    for (const auto &type : core->getAudioPayloadTypes())
        names.push_back(type->getMimeType());
    const std::vector<std::string> expected{"telephone-event", "PCMA", "PCMU", "opus"};
    QCOMPARE(names, expected);
    QVERIFY(!core->getAudioPayloadTypes().back()->enabled());
}

// Removing an account renumbers those behind it. ann is stored as proxy_0 and ben as proxy_1, so
// once ann is gone ben has to move to proxy_0 along with keys the SDK does not know.
void TestCore::accountsPersistAcrossCores() {
    const std::string path = m_dir.filePath("persist-rc").toStdString();
    {
        auto core = Core::create(Config::create(path, ""));
        core->start();
        auto a = makeAccount(core, "ann");
        auto b = makeAccount(core, "ben");
        core->addAccount(a);
        core->addAccount(b);
        core->setDefaultAccount(b);
        // The application keeps its own keys in the account's section.
        core->getConfig()->setString("proxy_1", "explicit_presence", "Busy");
        core->addAuthInfo(AuthInfo::create("ben", "", "pw", "", "example.org", "example.org"));
        core->removeAccount(a);
        core->iterate();
        // The block ends after stop(), which releases the first core, and the checks below go
        // through a newly created configuration on the same path.
        core->stop();
    }
    auto config = Config::create(path, "");
    // ben moved to proxy_0 with his own key; no password reached the file.
    QCOMPARE(config->getString("proxy_0", "explicit_presence", ""), std::string("Busy"));
    QVERIFY(!config->hasSection("proxy_1"));
    QVERIFY(!config->hasEntry("auth_info_0", "passwd"));
    auto core = Core::create(config);
    core->start();
    QCOMPARE(core->getAccountList().size(), size_t(1));
    // The default account is restored as the very object in the account list, not as a second copy
    // of it.
    QCOMPARE(core->getDefaultAccount(), core->getAccountList().front());
    QCOMPARE(core->getDefaultAccount()->getParams()->getIdentityAddress()->getUsername(), std::string("ben"));
    QCOMPARE(core->getAuthInfoList().size(), size_t(1));
}

// The core is never started, so the log holds account events only, and it shows that accounts can
// be managed while the core is Off.
void TestCore::defaultAccount() {
    auto core = Core::create(Config::create("", ""));
    auto events = std::make_shared<Events>();
    core->addListener(events);
    auto a = makeAccount(core, "ann");
    auto b = makeAccount(core, "ben");
    core->addAccount(a);
    core->addAccount(b);
    core->setDefaultAccount(b);
    core->setDefaultAccount(b); // no second event
    core->setDefaultAccount(makeAccount(core, "stranger")); // not added: ignored
    core->removeAccount(b);
    // Removing the default account leaves none: ann does not take over although she is still in
    // the list. The expected list below has no default event for this either, so listeners learn
    // of it only through "removed ben".
    QVERIFY(!core->getDefaultAccount());
    core->iterate();
    const std::vector<std::string> expected{"added ann", "default ann", "added ben", "default ben", "removed ben"};
    QCOMPARE(events->log, expected);
}

// Each refusal is set up to have a single cause, and a refused call must leave the account usable
// for the next one.
void TestCore::addAccountRefusals() {
    auto core = Core::create(Config::create("", ""));
    auto other = Core::create(Config::create("", ""));
    auto account = makeAccount(core, "ann");
    QCOMPARE(core->addAccount(nullptr), -1);
    QCOMPARE(other->addAccount(account), -1);
    TestControl::failNextAddAccount(core);
    QCOMPARE(core->addAccount(account), -1);
    QCOMPARE(core->addAccount(account), 0);
    // The account is already in the list by now, so this -1 is for the duplicate.
    QCOMPARE(core->addAccount(account), -1);
    auto params = account->getParams()->clone();
    // Made before failNextSetParams() is armed, so the missing identity alone explains the
    // refusal.
    QCOMPARE(account->setParams(AccountParams::create()), -1); // no identity
    TestControl::failNextSetParams(account);
    params->setExpires(42);
    QCOMPARE(account->setParams(params), -1);
    // The refused parameters left no trace: 3600 is still in force although the clone already says
    // 42. It also shows that changing a clone does not touch the account.
    QCOMPARE(account->getParams()->getExpires(), 3600);
    QCOMPARE(account->setParams(params), 0);
    QCOMPARE(account->getParams()->getExpires(), 42);
}

// Rows for text typed by a user. Bare names and numbers take the domain of the default account,
// and an empty expectation stands for no address at all.
void TestCore::interpretUrl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sip uri") << "sip:bob@other.org" << false << "sip:bob@other.org";
    QTest::newRow("user at host") << "bob@other.org" << false << "sip:bob@other.org";
    QTest::newRow("user name") << "bob" << false << "sip:bob@example.org";
    QTest::newRow("number with separators") << "030 1234-56" << false << "sip:030123456@example.org";
    // With the prefix asked for, separators go, the leading 0 is dropped and +49 is put in front:
    // "030 123456" becomes +4930123456. The row above keeps its 0 because no prefix was asked for.
    QTest::newRow("national number with prefix") << "030 123456" << true << "sip:+4930123456@example.org";
    QTest::newRow("international number") << "+33 1 23" << true << "sip:+33123@example.org";
    QTest::newRow("00 prefix kept") << "0033123" << true << "sip:0033123@example.org";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("bad uri") << "sip:@" << false << "";
}

// The test account is the first one added and so becomes the default, which supplies both the
// domain example.org and the prefix 49 that the rows rely on.
void TestCore::interpretUrl() {
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    auto core = Core::create(Config::create("", ""));
    auto account = makeAccount(core, "ann");
    auto params = account->getParams()->clone();
    params->setInternationalPrefix("49");
    account->setParams(params);
    core->addAccount(account);
    auto address = core->interpretUrl(text.toStdString(), prefix);
    // A null address is turned into an empty string, so rejected input can be compared with an
    // empty expected column.
    QTEST(QString::fromStdString(address ? address->asStringUriOnly() : std::string()), "expected");
}

void TestCore::dialPlans() {
    const auto plans = Factory::get()->getDialPlans();
    QVERIFY(plans.size() > 10);
    int sharingOne = 0;
    for (const auto &plan : plans) {
        QVERIFY(!plan->getCountryCallingCode().empty());
        QCOMPARE(plan->getIsoCountryCode().size(), size_t(2));
        // The comparison adds 1 or 0 for each plan. Two plans share calling code 1, so a calling
        // code alone does not identify a country.
        sharingOne += plan->getCountryCallingCode() == "1";
    }
    QCOMPARE(sharingOne, 2);
    // The lookup ignores case: "fr" here and "FR" below both find a plan.
    QCOMPARE(DialPlan::byIsoCountryCode("fr")->getCountryCallingCode(), std::string("33"));
    QCOMPARE(DialPlan::byIsoCountryCode("FR")->getFlag(), std::string("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"));
}

// Queued events must not keep their core alive: a core the application drops after stop(),
// with its last events never delivered, is destroyed.
void TestCore::droppedAfterStopIsDestroyed() {
    auto core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    QCOMPARE(core->start(), 0);
    core->stop();
    // A weak pointer does not keep the core alive, so once the only strong reference held here is
    // reset, it expires unless something else still owns the core.
    std::weak_ptr<Core> weak = core;
    core.reset();
    QVERIFY(weak.expired());
}

// Accounts and credentials the application adds before start() are the ones the core runs
// with, beside those stored; none is lost to start() or to stop() and start() again.
void TestCore::accountsAddedBeforeStartSurvive() {
    const std::string path = m_dir.filePath("before-start-rc").toStdString();
    {
        auto core = Core::create(Config::create(path, ""));
        core->start();
        core->addAccount(makeAccount(core, "ann"));
        core->stop();
    }
    auto core = Core::create(Config::create(path, ""));
    auto ben = makeAccount(core, "ben");
    QCOMPARE(core->addAccount(ben), 0);
    core->addAuthInfo(AuthInfo::create("ben", "", "benpw", "", "", "example.org"));
    // The second round runs start() after stop() on the same core. Two accounts each time means
    // that ann is neither lost nor loaded a second time from the file.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(core->start(), 0);
        const auto accounts = core->getAccountList();
        QCOMPARE(accounts.size(), size_t(2));
        // ben is looked up by pointer, because the core must run with the application's own
        // object. ann was rebuilt from the file, so she can be recognised only by user name.
        QVERIFY(std::find(accounts.begin(), accounts.end(), ben) != accounts.end());
        QVERIFY(std::any_of(accounts.begin(), accounts.end(), [](const auto &a) {
            return a->getParams()->getIdentityAddress()->getUsername() == "ann";
        }));
        const auto credential = core->findAuthInfo("", "ben", "example.org");
        QVERIFY(credential);
        // Passwords are not written to the configuration, as accountsPersistAcrossCores() checks,
        // so this one has to survive in memory. Rebuilding credentials from the file at start()
        // would lose it.
        QCOMPARE(credential->getPassword(), std::string("benpw"));
        core->stop();
    }
}

// The codec order and the enabled flags the user chose come back after a restart.
void TestCore::codecOrderAndEnablementPersist() {
    const std::string path = m_dir.filePath("codecs-rc").toStdString();
    {
        auto core = Core::create(Config::create(path, ""));
        QCOMPARE(core->start(), 0);
        auto types = core->getAudioPayloadTypes();
        std::list<std::shared_ptr<PayloadType>> reordered(types.rbegin(), types.rend());
        core->setAudioPayloadTypes(reordered);
        // opus is disabled after the order was set, and no setter is called on the core
        // afterwards, so the flag has to be saved from the payload type itself.
        for (const auto &type : core->getAudioPayloadTypes())
            if (type->getMimeType() == "opus")
                type->enable(false);
        core->stop();
    }
    auto core = Core::create(Config::create(path, ""));
    QStringList order;
    // The second core is not started, so order and flags must already be in place when it is
    // created.
    for (const auto &type : core->getAudioPayloadTypes())
        order << QString::fromStdString(type->getMimeType()) + (type->enabled() ? "" : " off");
    QCOMPARE(order, (QStringList{"telephone-event", "PCMA", "PCMU", "opus off"}));
}

// Looks at the same objects through the C functions. Results differ in ownership: the string from
// tavrel_address_as_string_uri_only() and the address from tavrel_core_interpret_url_2() are
// released here, while the other handles and strings are only borrowed.
void TestCore::flatInterface() {
    const std::string path = m_dir.filePath("flat-rc").toStdString();
    auto core = Core::create(Config::create(path, ""));
    QCOMPARE(std::string(tavrel_config_get_filename(toC(core->getConfig().get()))), path);
    QVERIFY(!tavrel_core_get_default_account(toC(core.get())));
    auto account = makeAccount(core, "ann");
    auto params = account->getParams()->clone();
    params->setInternationalPrefixIsoCountryCode("DE");
    auto identity = Address::parse("\"Ann A\" <sip:ann@example.org>");
    params->setIdentityAddress(identity);
    account->setParams(params);
    core->addAccount(account);
    TavrelAccount *cAccount = tavrel_core_get_default_account(toC(core.get()));
    // A C handle is the address of the C++ object itself, so no wrapper lies between them.
    QCOMPARE(static_cast<void *>(cAccount), static_cast<void *>(account.get()));
    const TavrelAccountParams *cParams = tavrel_account_get_params(cAccount);
    QCOMPARE(std::string(tavrel_account_params_get_international_prefix_iso_country_code(cParams)), std::string("DE"));
    const TavrelAddress *cIdentity = tavrel_account_params_get_identity_address(cParams);
    QCOMPARE(std::string(tavrel_address_get_display_name(cIdentity)), std::string("Ann A"));
    QCOMPARE(std::string(tavrel_address_get_domain(cIdentity)), std::string("example.org"));
    char *uri = tavrel_address_as_string_uri_only(cIdentity);
    QCOMPARE(std::string(uri), std::string("sip:ann@example.org"));
    vxkt_free(uri);
    TavrelAddress *interpreted = tavrel_core_interpret_url_2(toC(core.get()), "0301234", false);
    QVERIFY(interpreted);
    QCOMPARE(std::string(tavrel_address_get_username(interpreted)), std::string("0301234"));
    tavrel_address_unref(interpreted); // ASan reports a leak or a double release
    // Text that gives no address yields a null pointer, and so there is nothing to release.
    QVERIFY(!tavrel_core_interpret_url_2(toC(core.get()), "", false));
    // The server address was parsed without a display name. The C function reports that as a null
    // pointer and not as an empty string, so callers must check before using the result.
    QVERIFY(!tavrel_address_get_display_name(tavrel_account_params_get_server_address(cParams)));
}

// Each search result is a friend with its first address, or a bare address a directory
// answered with its display name; directories answer only with a remote directory configured.
void TestCore::contactSearchResults_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("sources");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QStringList>("answers"); // "friend | address | display name"
    const int friends = int(MagicSearch::Source::Friends);
    const int ldap = int(MagicSearch::Source::LdapServers);
    const int cardDav = int(MagicSearch::Source::RemoteCardDAV);
    QTest::newRow("friend with address") << "carol" << friends << false
                                         << QStringList{"Carol | sip:carol@example.org | "};
    QTest::newRow("friend without address") << "nameless" << friends << false << QStringList{"Nameless | - | -"};
    // Letters compared without case on both sides; a contact is found by any of its addresses.
    QTest::newRow("friend by a second address typed in capitals")
        << "EXAMPLE.NET" << friends << false << QStringList{"Carol | sip:carol@example.org | "};
    QTest::newRow("text no contact holds") << "carolx" << friends << false << QStringList{};
    QTest::newRow("bare address by display name")
        << "dora dir" << ldap << true << QStringList{"- | sip:dora@example.org | Dora Directory"};
    QTest::newRow("bare address by URI")
        << "sip:dora@" << (ldap | cardDav) << true << QStringList{"- | sip:dora@example.org | Dora Directory"};
    // The directory is an LDAP one: a CardDAV search does not reach it.
    QTest::newRow("other kind of directory") << "dora" << cardDav << true << QStringList{};
    // Contacts come in the order the directory was given them, eve before carol, and bare
    // addresses follow after them.
    QTest::newRow("directory contact before bare address")
        << "example.org" << ldap << true
        << QStringList{"Eve | sip:eve@example.org | ", "Carol | sip:carol@example.org | ",
                       "- | sip:dora@example.org | Dora Directory"};
    // Carol is in two lists and in the directory: she comes once, from the first source asking her.
    QTest::newRow("contact of several lists and the directory once")
        << "carol" << (friends | ldap) << true << QStringList{"Carol | sip:carol@example.org | "};
    // Not starred, so not a favourite; the directory still gives her.
    QTest::newRow("contact left out as favourite found in the directory")
        << "carol" << (int(MagicSearch::Source::FavoriteFriends) | ldap) << true
        << QStringList{"Carol | sip:carol@example.org | "};
    QTest::newRow("no remote directory") << "dora" << ldap << false << QStringList{};
    QTest::newRow("directory source not asked") << "dora" << friends << true << QStringList{};
}

// Carol is placed in two friend lists and in the directory, while eve and dora are known to the
// directory only, so a row can tell by name which source answered.
void TestCore::contactSearchResults() {
    QFETCH(QString, filter);
    QFETCH(int, sources);
    QFETCH(bool, directory);
    QFETCH(QStringList, answers);
    auto core = Core::create(Config::create("", ""));
    QCOMPARE(core->start(), 0);
    auto carol = Friend::create();
    carol->setName("Carol");
    carol->addAddress(Address::parse("\"Caro\" <sip:carol@example.org>"));
    carol->addAddress(Address::parse("sip:carol@example.net"));
    auto nameless = Friend::create();
    nameless->setName("Nameless");
    core->getDefaultFriendList()->addFriend(carol);
    core->getDefaultFriendList()->addFriend(nameless);
    auto team = core->createFriendList();
    core->addFriendList(team);
    team->addFriend(carol);
    if (directory)
        core->addRemoteContactDirectory(
            RemoteContactDirectory::create(RemoteContactDirectory::Type::Ldap, "ldaps://directory.example.org"));
    auto eve = Friend::create();
    eve->setName("Eve");
    eve->addAddress(Address::parse("sip:eve@example.org"));
    // Set even when no directory is configured, so the row without one proves that these answers
    // are then held back.
    TestControl::setDirectoryContacts(core, {eve, carol});
    auto dora = Address::parse("\"Dora Directory\" <sip:dora@example.org>");
    QVERIFY(dora);
    TestControl::setDirectoryAddresses(core, {dora});

    auto search = core->createMagicSearch();
    auto listener = std::make_shared<SearchAnswers>();
    search->addListener(listener);
    search->getContactsListAsync(filter.toStdString(), std::string(), sources, MagicSearch::Aggregation::Friend);
    // The directory's address changing after it answered does not change the answer.
    dora->setDisplayName("Renamed");
    core->iterate();
    // The answer is delivered once, and only through iterate().
    QCOMPARE(listener->deliveries, 1);
    QCOMPARE(listener->answers, answers);
    QCOMPARE(search->getLastSearch().size(), size_t(answers.size()));
    // getLastSearchNumber() belongs to the last answer and getSearchNumber() to the last request.
    // They part while answers are outstanding: further down the request number is already 3 before
    // the answers to 2 and 3 arrive.
    QCOMPARE(search->getLastSearchNumber(), 1u);

    // Two searches before either answer is served: each answer carries its search's number.
    std::vector<unsigned int> numbers;
    auto numbering = std::make_shared<SearchNumbers>(numbers);
    search->addListener(numbering);
    search->getContactsListAsync("x", std::string(), sources, MagicSearch::Aggregation::Friend);
    search->getContactsListAsync(filter.toStdString(), std::string(), sources, MagicSearch::Aggregation::Friend);
    QCOMPARE(search->getSearchNumber(), 3u);
    core->iterate();
    QCOMPARE(numbers, (std::vector<unsigned int>{2, 3}));
    // The search was declared before the vector and so is destroyed after it. Removing the
    // listener here ends its use of the reference in time.
    search->removeListener(numbering);
    search->removeListener(listener);
}

// Runs the tests with an application object that needs no display. The class is declared in a
// source file, so its generated meta-object code has to be included after it.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_Core.moc"
