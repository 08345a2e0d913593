#include "sdk/Factory.h"
#include "sdk/FriendList.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "sdk/LoggingService.h"
#include "sdk/MessageWaitingIndication.h"
#include "sdk/TestControl.h"
#include "sdk/TlsCertificateCheck.h"
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;
using Script = SimulatedNetwork::RegistrarScript;
using Answer = SimulatedNetwork::Answer;

namespace {
// One ordered journal of everything the test can observe: account and core events and the
// SIP stack's log lines.
struct Journal {
    std::vector<std::string> entries;
    std::vector<std::string> sipLog;
    std::function<void(const std::shared_ptr<AuthInfo> &)> onAuth;
};

class Watcher : public CoreListener, public AccountListener, public LoggingServiceListener {
public:
    explicit Watcher(Journal &journal) : m_journal(journal) {}
    void onRegistrationStateChanged(const std::shared_ptr<Account> &, RegistrationState state,
                                    const std::string &) override {
        m_journal.entries.push_back("account " + std::to_string(int(state)));
    }
    void onAccountRegistrationStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &,
                                           RegistrationState state, const std::string &) override {
        m_journal.entries.push_back("core " + std::to_string(int(state)));
    }
    void onAuthenticationRequested(const std::shared_ptr<Core> &, const std::shared_ptr<AuthInfo> &info,
                                   AuthMethod method) override {
        m_journal.entries.push_back("auth " + info->getUsername() + "@" + info->getRealm() + " " +
                                    std::to_string(int(method)));
        if (m_journal.onAuth)
            m_journal.onAuth(info);
    }
    void onMessageWaitingIndicationChanged(const std::shared_ptr<Account> &,
                                           const std::shared_ptr<const MessageWaitingIndication> &mwi) override {
        m_journal.entries.push_back("mwi " + std::to_string(mwi->getSummaries().front()->getNbNew()));
    }
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain, LogLevel,
                             const std::string &message) override {
        if (domain != "mirello")
            return;
        m_journal.sipLog.push_back(message);
        const auto end = message.find('\n', message.find('\n') + 1);
        m_journal.entries.push_back("log " + message.substr(message.find('\n') + 1, end - message.find('\n') - 1));
    }

private:
    Journal &m_journal;
};

std::vector<std::string> states(const std::vector<std::string> &entries) {
    std::vector<std::string> out;
    for (const auto &e : entries)
        if (e.rfind("account ", 0) == 0)
            out.push_back(e.substr(8));
    return out;
}

QStringList nonces(const std::vector<std::string> &sipLog) {
    QStringList out;
    static const QRegularExpression re("nonce=\"([^\"]+)\"");
    for (const auto &line : sipLog) {
        const auto match = re.match(QString::fromStdString(line));
        if (match.hasMatch())
            out << match.captured(1);
    }
    return out;
}
} // namespace

class TestAccount : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void acceptedRegistration();
    void challengeAnsweredFromCallback_data();
    void challengeAnsweredFromCallback();
    void storedCredentialAnswersWithoutAsking();
    void ha1Credential();
    void authUserIdDiffersFromUser();
    void rejectedSecret_data();
    void rejectedSecret();
    void forbidden();
    void noAnswer();
    void registerAgainWaitsForTheAnswer_data();
    void registerAgainWaitsForTheAnswer();
    void retryAfterFailure_data();
    void retryAfterFailure();
    void retryBacksOffWhileFailing();
    void registerLostWithItsConnection_data();
    void registerLostWithItsConnection();
    void reachabilityLossAndReturn();
    void refreshBeforeExpiry();
    void expiryOfOwnContact();
    void removalClearsRegistration();
    void changedBindingWithdrawsTheOldOne_data();
    void changedBindingWithdrawsTheOldOne();
    void disablingRegistrationUnregisters();
    void listenerRemovedStopsEvents();
    void messageWaiting();
    void contactPresenceSubscriptions();
    void intervalTooBriefRaisesExpiry();
    void tlsCertificateCheck_data();
    void tlsCertificateCheck();

private:
    void iterate() { m_core->iterate(); }
    // An answer arrives at the iterate() after its request was sent: a challenged REGISTER
    // needs a few turns, as it would on the 20 ms timer.
    void settle() {
        for (int i = 0; i < 5; ++i)
            m_core->iterate();
    }
    std::shared_ptr<Account> addAccount(const std::string &user = "alice");
    // Moves the clock on a second at a time until a REGISTER goes out or limitMs has passed;
    // returns how long that took, -1 when none went out.
    int64_t msUntilNextRegister(int64_t limitMs);

    Journal m_journal;
    std::shared_ptr<Watcher> m_watcher;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<SimulatedNetwork> m_network;
    QTemporaryDir m_certificateFolder;
    TestCertificates m_certificates;
    bool m_certificatesMade = false;
};

void TestAccount::init() {
    m_journal = Journal();
    m_watcher = std::make_shared<Watcher>(m_journal);
    LoggingService::get()->setLogLevel(LogLevel::Debug);
    LoggingService::get()->addListener(m_watcher);
    m_core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    TestControl::useManualClock(m_core);
    m_network = TestControl::network(m_core);
    QVERIFY(m_network);
    m_core->addListener(m_watcher);
    QCOMPARE(m_core->start(), 0);
    iterate();
}

void TestAccount::cleanup() {
    TlsCertificateCheck::install({});
    LoggingService::get()->removeListener(m_watcher);
    m_core.reset();
}

std::shared_ptr<Account> TestAccount::addAccount(const std::string &user) {
    auto params = m_core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:" + user + "@example.org"));
    params->setServerAddress(Address::parse("sip:edge.example.org;transport=tls"));
    params->setExpires(300);
    auto account = m_core->createAccount(params);
    account->addListener(m_watcher);
    m_journal.entries.clear();
    m_journal.sipLog.clear();
    [&] { QCOMPARE(m_core->addAccount(account), 0); }();
    return account;
}

void TestAccount::acceptedRegistration() {
    auto account = addAccount();
    QCOMPARE(account->getState(), RegistrationState::Progress);
    // The REGISTER is logged at once, the answer and the events only in iterate().
    QCOMPARE(m_journal.entries.size(), size_t(1));
    QVERIFY(m_journal.entries[0].rfind("log REGISTER sip:edge.example.org", 0) == 0);
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    QCOMPARE(states(m_journal.entries), (std::vector<std::string>{"1", "2"}));
    // The account's listener hears each change before the core's.
    const auto first = std::find(m_journal.entries.begin(), m_journal.entries.end(), "account 1");
    QCOMPARE(*(first + 1), std::string("core 1"));
    QVERIFY(m_network->isBound("alice", m_core->nowMs()));
    const auto &request = m_network->registerRequests().front();
    QCOMPARE(request.requestUri(), std::string("sip:edge.example.org;transport=tls"));
    QCOMPARE(request.header("Expires"), std::string("300"));
    QVERIFY(request.header("Authorization").empty());
}

void TestAccount::challengeAnsweredFromCallback_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("algorithm");
    QTest::newRow("401 md5") << 401 << "MD5";
    QTest::newRow("407 md5") << 407 << "MD5";
    QTest::newRow("401 sha-256") << 401 << "SHA-256";
}

void TestAccount::challengeAnsweredFromCallback() {
    QFETCH(int, code);
    QFETCH(QString, algorithm);
    Script script;
    script.answer = Answer::Challenge;
    script.challengeCode = code;
    script.realm = "sip.example.org";
    script.password = "s3cret";
    script.algorithm = algorithm.toStdString();
    m_network->setScript("alice", script);
    m_journal.onAuth = [this](const std::shared_ptr<AuthInfo> &info) {
        info->setPassword("s3cret");
        m_core->addAuthInfo(info);
    };
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    // The challenge line reached the log before the request for credentials.
    const auto challengeLine = std::find_if(m_journal.entries.begin(), m_journal.entries.end(), [&](const auto &e) {
        return e == "log SIP/2.0 " + std::to_string(code) + (code == 401 ? " Unauthorized" : " Proxy Authentication Required");
    });
    const auto auth = std::find(m_journal.entries.begin(), m_journal.entries.end(), "auth alice@sip.example.org 0");
    QVERIFY(challengeLine != m_journal.entries.end());
    QVERIFY(auth != m_journal.entries.end());
    QVERIFY(challengeLine < auth);
    const std::string header = code == 401 ? "WWW-Authenticate: Digest" : "Proxy-Authenticate: Digest";
    QVERIFY(std::any_of(m_journal.sipLog.begin(), m_journal.sipLog.end(),
                        [&](const auto &l) { return l.find(header) != std::string::npos && l.find("CSeq: 1 REGISTER") != std::string::npos; }));
    QCOMPARE(states(m_journal.entries), (std::vector<std::string>{"1", "2"}));
    // No credential ever reaches the log.
    for (const auto &line : m_journal.sipLog)
        QVERIFY(line.find("Authorization") == std::string::npos && line.find("s3cret") == std::string::npos);
}

void TestAccount::storedCredentialAnswersWithoutAsking() {
    Script script;
    script.answer = Answer::Challenge;
    script.password = "pw";
    m_network->setScript("alice", script);
    m_core->addAuthInfo(AuthInfo::create("alice", "", "pw", "", "", "example.org"));
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    QVERIFY(std::none_of(m_journal.entries.begin(), m_journal.entries.end(), [](const auto &e) { return e.rfind("auth", 0) == 0; }));
    QCOMPARE(m_network->registerRequests().size(), size_t(2));
    QVERIFY(!m_network->registerRequests().back().header("Authorization").empty());
}

void TestAccount::ha1Credential() {
    Script script;
    script.answer = Answer::Challenge;
    script.realm = "r";
    script.password = "pw";
    m_network->setScript("alice", script);
    auto info = AuthInfo::create("alice", "", "", DigestAuth::ha1("MD5", "alice", "r", "pw"), "r", "example.org");
    info->setAlgorithm("MD5");
    m_core->addAuthInfo(info);
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
}

void TestAccount::authUserIdDiffersFromUser() {
    // The digest carries the auth user ID; HA1 used to be computed over the SIP user instead.
    Script script;
    script.answer = Answer::Challenge;
    script.realm = "sip.example.org";
    script.password = "pw-9";
    script.authUser = "auth-4711";
    m_network->setScript("alice", script);
    m_core->addAuthInfo(AuthInfo::create("alice", "auth-4711", "pw-9", "", "", "example.org"));
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    const std::string answer = m_network->registerRequests().back().header("Authorization");
    QVERIFY(answer.find("username=\"auth-4711\"") != std::string::npos);
}

void TestAccount::rejectedSecret_data() {
    QTest::addColumn<bool>("repeatNonce");
    QTest::newRow("repeated nonce") << true;
    QTest::newRow("fresh nonce") << false;
}

void TestAccount::rejectedSecret() {
    QFETCH(bool, repeatNonce);
    Script script;
    script.answer = Answer::Challenge;
    script.realm = "sip.example.org";
    script.password = "right";
    script.repeatNonce = repeatNonce;
    m_network->setScript("alice", script);
    m_core->addAuthInfo(AuthInfo::create("alice", "", "wrong", "", "", "example.org"));
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QCOMPARE(account->getError(), Reason::Unauthorized);
    QCOMPARE(account->getErrorInfo()->getProtocolCode(), 401);
    // The stored (wrong) credential was tried once; then the application is asked, with the
    // credential itself so that it can recognise it.
    QCOMPARE(m_network->registerRequests().size(), size_t(2));
    QCOMPARE(std::count(m_journal.entries.begin(), m_journal.entries.end(), "auth alice@ 0"), 1L);
    const QStringList seen = nonces(m_journal.sipLog);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0] == seen[1], repeatNonce);
    QCOMPARE(states(m_journal.entries), (std::vector<std::string>{"1", "4"}));

    // The right secret, given later, registers on the next attempt.
    m_core->addAuthInfo(AuthInfo::create("alice", "", "right", "", "", "example.org"));
    m_core->refreshRegisters();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
}

void TestAccount::forbidden() {
    Script script;
    script.answer = Answer::Forbidden;
    m_network->setScript("alice", script);
    auto account = addAccount();
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QCOMPARE(account->getError(), Reason::Forbidden);
    QCOMPARE(states(m_journal.entries), (std::vector<std::string>{"1", "4"}));
}

void TestAccount::noAnswer() {
    Script script;
    script.answer = Answer::NoAnswer;
    m_network->setScript("alice", script);
    auto account = addAccount();
    iterate();
    TestControl::advanceClock(m_core, Engine::kTransactionTimeoutMs - 1);
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Progress);
    TestControl::advanceClock(m_core, 1);
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QCOMPARE(account->getError(), Reason::NoResponse);
}

void TestAccount::registerAgainWaitsForTheAnswer_data() {
    QTest::addColumn<QString>("sender");
    // The application asks to register again (a password installed from the keychain, the
    // edge service's retry), all lines at once, or moves the line to another edge.
    QTest::newRow("refresh") << u"refresh"_s;
    QTest::newRow("all lines") << u"all"_s;
    QTest::newRow("another edge") << u"edge"_s;
}

// A line asked to register again while its first REGISTER waits for the registrar's challenge
// sent a second REGISTER at once: the 401 of the first was then a stray, answered by no one
// (RFC 3261 section 10.2: one REGISTER at a time). The new one now follows the answer, and the
// challenge is answered.
void TestAccount::registerAgainWaitsForTheAnswer() {
    QFETCH(QString, sender);
    Script script;
    script.answer = Answer::Challenge;
    script.password = "pw";
    m_network->setScript("alice", script);
    m_core->addAuthInfo(AuthInfo::create("alice", "", "pw", "", "", "example.org"));
    auto account = addAccount();
    QCOMPARE(m_network->registerRequests().size(), size_t(1));
    if (sender == u"refresh"_s) {
        account->refreshRegister();
    } else if (sender == u"all"_s) {
        m_core->refreshRegisters();
    } else {
        auto moved = account->getParams()->clone();
        moved->setServerAddress(Address::parse("sip:edge2.example.org;transport=tls"));
        QCOMPARE(account->setParams(moved), 0);
    }
    QCOMPARE(m_network->registerRequests().size(), size_t(1));
    // Each answer lets at most one REGISTER go.
    for (int i = 0; i < 8; ++i) {
        const size_t before = m_network->registerRequests().size();
        iterate();
        QVERIFY(m_network->registerRequests().size() <= before + 1);
    }
    QCOMPARE(account->getState(), RegistrationState::Ok);
    const SipMessage &last = m_network->registerRequests().back();
    QVERIFY(!last.header("Authorization").empty());
    const std::string server = sender == u"edge"_s ? "edge2.example.org" : "edge.example.org";
    QCOMPARE(last.requestUri(), "sip:" + server + ";transport=tls");
    QVERIFY(std::none_of(m_journal.entries.begin(), m_journal.entries.end(),
                         [](const auto &e) { return e.rfind("auth", 0) == 0; }));
}

int64_t TestAccount::msUntilNextRegister(int64_t limitMs) {
    const size_t before = m_network->registerRequests().size();
    for (int64_t elapsed = 0; elapsed <= limitMs; elapsed += 1000) {
        if (m_network->registerRequests().size() > before)
            return elapsed;
        TestControl::advanceClock(m_core, 1000);
        iterate();
    }
    return -1;
}

void TestAccount::retryAfterFailure_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("retryAfter");
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<int>("earliestS"); // -1: never retried
    QTest::addColumn<int>("latestS");
    QTest::newRow("no answer") << int(Answer::NoAnswer) << 0 << false << 15 << 30;
    QTest::newRow("503") << int(Answer::Unavailable) << 0 << false << 15 << 30;
    QTest::newRow("503 with Retry-After") << int(Answer::Unavailable) << 120 << false << 120 << 120;
    QTest::newRow("403 refused") << int(Answer::Forbidden) << 0 << false << -1 << -1;
    QTest::newRow("wrong password") << int(Answer::Challenge) << 0 << true << -1 << -1;
}

void TestAccount::retryAfterFailure() {
    QFETCH(int, answer);
    QFETCH(int, retryAfter);
    QFETCH(bool, wrongPassword);
    QFETCH(int, earliestS);
    QFETCH(int, latestS);
    Script script;
    script.answer = Answer(answer);
    script.retryAfter = retryAfter;
    script.password = "right";
    m_network->setScript("alice", script);
    if (wrongPassword)
        m_core->addAuthInfo(AuthInfo::create("alice", "", "wrong", "", "", "example.org"));
    auto account = addAccount();
    settle();
    if (script.answer == Answer::NoAnswer) {
        TestControl::advanceClock(m_core, Engine::kTransactionTimeoutMs);
        iterate();
    }
    QCOMPARE(account->getState(), RegistrationState::Failed);
    const size_t failedAfter = m_network->registerRequests().size();

    if (earliestS < 0) {
        // Refused or not authorised: asking again would only be refused again.
        QCOMPARE(msUntilNextRegister(3600 * 1000), int64_t(-1));
        QCOMPARE(m_network->registerRequests().size(), failedAfter);
        QCOMPARE(account->getState(), RegistrationState::Failed);
        return;
    }
    // The registrar is back by the time the account tries again, which then succeeds.
    script.answer = Answer::Accept;
    m_network->setScript("alice", script);
    const int64_t waited = msUntilNextRegister(3600 * 1000);
    QVERIFY2(waited >= earliestS * 1000 && waited <= latestS * 1000, qPrintable(QString::number(waited)));
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    QCOMPARE(m_network->registerRequests().size(), failedAfter + 1);
}

void TestAccount::registerLostWithItsConnection_data() {
    QTest::addColumn<int>("lost");
    QTest::addColumn<bool>("registeredAtOnce");
    QTest::newRow("one lost") << 1 << true;
    QTest::newRow("two lost in a row") << 2 << false;
}

// The registrar closed the connection as the REGISTER came (an idle connection ended just
// then): the account asks again at once over a new one, not after the back-off; a second loss
// in a row backs off as any failure does.
void TestAccount::registerLostWithItsConnection() {
    QFETCH(int, lost);
    QFETCH(bool, registeredAtOnce);
    Script script;
    script.lostWithConnection = lost;
    m_network->setScript("alice", script);
    auto account = addAccount();
    settle();
    QCOMPARE(m_network->registerRequests().size(), size_t(2));
    if (registeredAtOnce) {
        QCOMPARE(account->getState(), RegistrationState::Ok);
        return;
    }
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QCOMPARE(account->getError(), Reason::IOError);
    const int64_t waited = msUntilNextRegister(3600 * 1000);
    QVERIFY2(waited >= 15000 && waited <= 30000, qPrintable(QString::number(waited)));
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
}

void TestAccount::retryBacksOffWhileFailing() {
    Script script;
    script.answer = Answer::Unavailable;
    m_network->setScript("alice", script);
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Failed);
    // Each failure in a row doubles the wait (half of it at random), up to half an hour.
    const std::vector<std::pair<int64_t, int64_t>> windows = {
        {15, 30}, {30, 60}, {60, 120}, {120, 240}, {240, 480}, {480, 960}, {900, 1800}, {900, 1800}};
    for (const auto &[earliest, latest] : windows) {
        const int64_t waited = msUntilNextRegister(3600 * 1000);
        QVERIFY2(waited >= earliest * 1000 && waited <= latest * 1000,
                 qPrintable(QStringLiteral("%1 not in [%2, %3] s").arg(waited).arg(earliest).arg(latest)));
        settle();
        QCOMPARE(account->getState(), RegistrationState::Failed);
    }
    // A success ends the series: the next failure waits the shortest time again.
    script.answer = Answer::Accept;
    m_network->setScript("alice", script);
    QVERIFY(msUntilNextRegister(3600 * 1000) >= 0);
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    script.answer = Answer::Unavailable;
    m_network->setScript("alice", script);
    m_core->refreshRegisters();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Failed);
    const int64_t waited = msUntilNextRegister(3600 * 1000);
    QVERIFY2(waited >= 15000 && waited <= 30000, qPrintable(QString::number(waited)));

    // Taken out of registration, the account stops trying.
    auto params = account->getParams()->clone();
    params->enableRegister(false);
    settle();
    QCOMPARE(account->setParams(params), 0);
    settle();
    const size_t sent = m_network->registerRequests().size();
    QCOMPARE(msUntilNextRegister(3600 * 1000), int64_t(-1));
    QCOMPARE(m_network->registerRequests().size(), sent);
}

void TestAccount::reachabilityLossAndReturn() {
    struct Reach : CoreListener {
        std::vector<bool> seen;
        void onNetworkReachable(const std::shared_ptr<Core> &, bool r) override { seen.push_back(r); }
    };
    auto reach = std::make_shared<Reach>();
    m_core->addListener(reach);
    auto account = addAccount();
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    m_journal.entries.clear();
    TestControl::setNetworkReachable(m_core, false);
    QCOMPARE(account->getState(), RegistrationState::Ok); // reported by the next iterate()
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QCOMPARE(account->getError(), Reason::IOError);
    // While the network is away, a refresh fails at once without reaching the network.
    const size_t sent = m_network->registerRequests().size();
    account->refreshRegister();
    iterate();
    QCOMPARE(m_network->registerRequests().size(), sent);
    TestControl::setNetworkReachable(m_core, true);
    iterate();
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    QCOMPARE(states(m_journal.entries), (std::vector<std::string>{"4", "4", "1", "2"}));
    QCOMPARE(reach->seen, (std::vector<bool>{false, true}));

    // The application's own view counts too.
    m_core->setNetworkReachable(false);
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QVERIFY(!m_core->isNetworkReachable());
    m_core->setNetworkReachable(true);
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Ok);
}

void TestAccount::refreshBeforeExpiry() {
    Script script;
    script.grantedExpires = 100;
    m_network->setScript("alice", script);
    auto account = addAccount();
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    m_journal.entries.clear();
    TestControl::advanceClock(m_core, 89000);
    iterate();
    QVERIFY(states(m_journal.entries).empty());
    TestControl::advanceClock(m_core, 1000);
    iterate(); // refresh sent, answered at the next poll
    iterate();
    QCOMPARE(states(m_journal.entries), (std::vector<std::string>{"5", "2"}));
    QCOMPARE(m_network->registerRequests().size(), size_t(2));
    // Same dialog, next CSeq.
    QCOMPARE(m_network->registerRequests()[1].callId(), m_network->registerRequests()[0].callId());
    QCOMPARE(m_network->registerRequests()[1].cseqNumber(), m_network->registerRequests()[0].cseqNumber() + 1);
    QVERIFY(m_network->isBound("alice", m_core->nowMs() + 99000));
}

void TestAccount::expiryOfOwnContact() {
    // The expiry used to be read from the first Contact of the 200, maybe another device's.
    Script script;
    script.grantedExpires = 200;
    script.otherContacts = {"<sip:alice@192.0.2.50:5060>;expires=20, \"Desk, 2\" <sip:alice@192.0.2.51>;expires=30"};
    m_network->setScript("alice", script);
    auto account = addAccount();
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    const size_t sent = m_network->registerRequests().size();
    // 90% of 200 s: nothing at 30 s (the other devices' expiry), the refresh at 180 s.
    TestControl::advanceClock(m_core, 30000);
    iterate();
    QCOMPARE(m_network->registerRequests().size(), sent);
    TestControl::advanceClock(m_core, 149000);
    iterate();
    QCOMPARE(m_network->registerRequests().size(), sent);
    TestControl::advanceClock(m_core, 1000);
    iterate();
    QCOMPARE(m_network->registerRequests().size(), sent + 1);
}

void TestAccount::removalClearsRegistration() {
    struct Removed : CoreListener {
        int count = 0;
        void onAccountRemoved(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &) override { ++count; }
    };
    auto removed = std::make_shared<Removed>();
    m_core->addListener(removed);
    auto account = addAccount();
    iterate();
    m_journal.entries.clear();
    m_core->removeAccountWithData(account);
    QVERIFY(m_core->getAccountList().empty());
    iterate();
    QCOMPARE(removed->count, 1);
    QCOMPARE(states(m_journal.entries), (std::vector<std::string>{"3"}));
    QCOMPARE(account->getState(), RegistrationState::Cleared);
    QVERIFY(!m_network->isBound("alice", m_core->nowMs()));
    QCOMPARE(m_network->registerRequests().back().header("Expires"), std::string("0"));

    // An account that never registered is removed without a Cleared event.
    m_core->stop();
    auto idle = Core::create(Config::create("", ""));
    auto params = idle->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:bob@example.org"));
    auto bob = idle->createAccount(params);
    bob->addListener(m_watcher);
    idle->addAccount(bob);
    m_journal.entries.clear();
    idle->removeAccount(bob);
    idle->iterate();
    QVERIFY(states(m_journal.entries).empty());
}

void TestAccount::changedBindingWithdrawsTheOldOne_data() {
    QTest::addColumn<QString>("newIdentity");
    QTest::addColumn<QString>("newServer");
    QTest::addColumn<bool>("challenged");
    QTest::newRow("identity") << "sip:bob@example.org" << "sip:edge.example.org;transport=tls" << false;
    QTest::newRow("identity, challenged") << "sip:bob@example.org" << "sip:edge.example.org;transport=tls" << true;
    QTest::newRow("server") << "sip:alice@example.org" << "sip:edge2.example.org;transport=tls" << false;
}

void TestAccount::changedBindingWithdrawsTheOldOne() {
    // The old binding used to stay registered until it expired, so calls still reached it.
    QFETCH(QString, newIdentity);
    QFETCH(QString, newServer);
    QFETCH(bool, challenged);
    if (challenged) {
        Script script;
        script.answer = Answer::Challenge;
        script.password = "pw";
        m_network->setDefaultScript(script);
        m_core->addAuthInfo(AuthInfo::create("alice", "", "pw", "", "", "example.org"));
        m_core->addAuthInfo(AuthInfo::create("bob", "", "pw", "", "", "example.org"));
    }
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    const size_t before = m_network->registerRequests().size();
    auto params = account->getParams()->clone();
    params->setIdentityAddress(Address::parse(newIdentity.toStdString()));
    params->setServerAddress(Address::parse(newServer.toStdString()));
    QCOMPARE(account->setParams(params), 0);
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    const auto newUser = Address::parse(newIdentity.toStdString())->getUsername();
    QVERIFY(m_network->isBound(newUser, m_core->nowMs()));
    if (newUser != "alice")
        QVERIFY(!m_network->isBound("alice", m_core->nowMs()));
    // The withdrawal went first, to the old server, and the new REGISTER only after its answer.
    const auto &requests = m_network->registerRequests();
    QVERIFY(requests.size() > before + 1);
    const auto &withdrawal = requests[before];
    QCOMPARE(withdrawal.header("Expires"), std::string("0"));
    QCOMPARE(withdrawal.requestUri(), std::string("sip:edge.example.org;transport=tls"));
    QVERIFY(withdrawal.header("To").find("sip:alice@example.org") != std::string::npos);
    const auto firstNew = std::find_if(requests.begin() + long(before), requests.end(),
                                       [](const SipMessage &r) { return r.header("Expires") != "0"; });
    QVERIFY(firstNew != requests.end());
    QVERIFY(firstNew->callId() != withdrawal.callId());
    QCOMPARE(firstNew->requestUri(), newServer.toStdString());
    QVERIFY(std::none_of(m_journal.entries.begin(), m_journal.entries.end(),
                         [](const auto &e) { return e == "account " + std::to_string(int(RegistrationState::Cleared)); }));
}

void TestAccount::disablingRegistrationUnregisters() {
    auto account = addAccount();
    iterate();
    auto params = account->getParams()->clone();
    params->enableRegister(false);
    QCOMPARE(account->setParams(params), 0);
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Cleared);
    account->refreshRegister(); // disabled: nothing
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Cleared);
    params = account->getParams()->clone();
    params->enableRegister(true);
    account->setParams(params);
    iterate();
    QCOMPARE(account->getState(), RegistrationState::Ok);
}

void TestAccount::listenerRemovedStopsEvents() {
    auto account = addAccount();
    account->removeListener(m_watcher);
    iterate();
    QVERIFY(states(m_journal.entries).empty());
    QVERIFY(std::find(m_journal.entries.begin(), m_journal.entries.end(), "core 2") != m_journal.entries.end());
}

// Who is followed: the default account, once registered, subscribes to the primary address of
// each contact of a list that follows presence, once per address; directory caches, a list
// switched off and accounts that are not the default send nothing. The simulated parties refuse
// (no dialog): a refusal is not repeated by list edits, only at the next registration. The
// core-wide switch, off, silences every list.
void TestAccount::contactPresenceSubscriptions() {
    auto subscribes = [this](const char *user) {
        int count = 0;
        for (const auto &request : TestControl::party(m_core, user, "example.org")->requests())
            if (request.method() == "SUBSCRIBE" && request.header("Event") == "presence" &&
                request.header("Accept") == "application/pidf+xml" && request.header("Expires") == "3600")
                ++count;
        return count;
    };
    auto contact = [](const char *name, std::initializer_list<const char *> addresses) {
        auto made = Friend::create();
        made->setName(name);
        for (const char *address : addresses)
            made->addAddress(Address::parse(address));
        return made;
    };
    auto book = m_core->getDefaultFriendList();
    QCOMPARE(book->addFriend(contact("Bob", {"sip:bob@example.org", "sip:carol@example.org"})), 0);
    QCOMPARE(book->addFriend(contact("Bobby", {"<sip:bob@example.org>"})), 0);
    auto cache = m_core->createFriendList();
    cache->setType(FriendList::Type::DirectoryCache);
    QCOMPARE(cache->addFriend(contact("Dave", {"sip:dave@example.org"})), 0);
    m_core->addFriendList(cache);
    auto quiet = m_core->createFriendList();
    quiet->setDisplayName("quiet");
    quiet->enableSubscriptions(false);
    QCOMPARE(quiet->addFriend(contact("Erin", {"sip:erin@example.org"})), 0);
    m_core->addFriendList(quiet);
    book->updateSubscriptions();
    settle();
    QCOMPARE(subscribes("bob"), 0); // no account yet

    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    QCOMPARE(subscribes("bob"), 1);
    QCOMPARE(subscribes("carol"), 0); // not the primary address
    QCOMPARE(subscribes("dave"), 0);
    QCOMPARE(subscribes("erin"), 0);

    book->updateSubscriptions();
    settle();
    QCOMPARE(subscribes("bob"), 1);
    account->refreshRegister();
    settle();
    QCOMPARE(subscribes("bob"), 2);

    quiet->enableSubscriptions(true);
    settle();
    QCOMPARE(subscribes("erin"), 1);

    // Another default account takes the following over; the first one follows nobody.
    auto second = addAccount("zoe");
    settle();
    QCOMPARE(second->getState(), RegistrationState::Ok);
    QCOMPARE(subscribes("bob"), 2);
    m_core->setDefaultAccount(second);
    settle();
    QCOMPARE(subscribes("bob"), 3);
    const auto last = TestControl::party(m_core, "bob", "example.org")->requests().back();
    QVERIFY(last.header("From").find("sip:zoe@example.org") != std::string::npos);

    // The core's own switch is over every list's: off (as the application sets it at every
    // start), neither a list edit nor a registration subscribes; on again, the lists follow.
    const int erinBefore = subscribes("erin");
    m_core->enableFriendListSubscription(false);
    book->updateSubscriptions();
    second->refreshRegister();
    settle();
    QCOMPARE(subscribes("bob"), 3);
    QCOMPARE(subscribes("erin"), erinBefore);
    m_core->enableFriendListSubscription(true);
    settle();
    QCOMPARE(subscribes("bob"), 4);
}

void TestAccount::messageWaiting() {
    auto account = addAccount();
    iterate();
    m_journal.entries.clear();
    TestControl::injectMessageWaiting(
        account, MessageWaitingIndication::create(
                     true, {MessageWaitingIndicationSummary::create(MessageWaitingIndicationSummary::ContextClass::Voice, 3,
                                                                    1, 5, 0)}));
    QVERIFY(m_journal.entries.empty());
    iterate();
    QCOMPARE(m_journal.entries, std::vector<std::string>{"mwi 3"});
    TestControl::setMissedCallsCount(account, 2);
    QCOMPARE(account->getMissedCallsCount(), 2);
    account->resetMissedCallsCount();
    QCOMPARE(account->getMissedCallsCount(), 0);
}

// A registrar that finds the expiry too short answers 423 with its minimum; the account asks
// again with that minimum instead of failing, and keeps it for its refreshes.
void TestAccount::intervalTooBriefRaisesExpiry() {
    Script script;
    script.minExpires = 3600;
    m_network->setScript("alice", script);
    auto account = addAccount();
    settle();
    QCOMPARE(account->getState(), RegistrationState::Ok);
    const auto &requests = m_network->registerRequests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].header("Expires"), std::string("300"));
    QCOMPARE(requests[1].header("Expires"), std::string("3600"));
    QCOMPARE(requests[1].callId(), requests[0].callId());
    QVERIFY(requests[1].cseqNumber() > requests[0].cseqNumber());
    account->refreshRegister();
    settle();
    QCOMPARE(m_network->registerRequests().back().header("Expires"), std::string("3600"));
    QCOMPARE(account->getState(), RegistrationState::Ok);
}


// A TLS server of the simulated network passes the certificate check with its own leaf before
// any REGISTER reaches it, as a handshake of the real engine does; a refusal is a network error.
void TestAccount::tlsCertificateCheck_data() {
    QTest::addColumn<int>("check"); // 0 none installed, 1 accepts the leaf's key only, 2 refuses all
    QTest::addColumn<bool>("serverSet");
    QTest::addColumn<bool>("chainVerified");
    QTest::addColumn<bool>("registered");
    QTest::newRow("no server set: not checked") << 2 << false << true << true;
    QTest::newRow("verified chain, no check") << 0 << true << true << true;
    QTest::newRow("unverified chain, no check") << 0 << true << false << false;
    QTest::newRow("check refuses") << 2 << true << true << false;
    QTest::newRow("check accepts the leaf's key") << 1 << true << false << true;
}

void TestAccount::tlsCertificateCheck() {
    QFETCH(int, check);
    QFETCH(bool, serverSet);
    QFETCH(bool, chainVerified);
    QFETCH(bool, registered);
    if (!m_certificatesMade) {
        QVERIFY(m_certificateFolder.isValid());
        QVERIFY2(m_certificates.make(m_certificateFolder.path()), qPrintable(m_certificates.error()));
        m_certificatesMade = true;
    }
    QFile pem(m_certificates.serverCertificate());
    QVERIFY(pem.open(QIODevice::ReadOnly));
    const QByteArray der = QSslCertificate(pem.readAll(), QSsl::Pem).toDer();
    QVERIFY(!der.isEmpty());
    // The key's digest as the openssl tool computes it.
    const std::string pin =
        QByteArray::fromBase64(m_certificates.spkiPin(m_certificates.serverCertificate()).toLatin1()).toStdString();
    QCOMPARE(pin.size(), size_t(32));
    if (check == 1)
        TlsCertificateCheck::install([pin](const TlsPeer &peer) {
            return peer.spkiSha256 == pin && peer.host == "edge.example.org" && peer.port == 5061;
        });
    else if (check == 2)
        TlsCertificateCheck::install([](const TlsPeer &) { return false; });
    if (serverSet)
        m_network->setTlsServer("EDGE.example.org", 5061, {{der.toStdString()}, chainVerified, true});
    auto account = addAccount();
    iterate();
    if (registered) {
        QCOMPARE(account->getState(), RegistrationState::Ok);
        QCOMPARE(m_network->registerRequests().size(), size_t(1));
    } else {
        QCOMPARE(account->getState(), RegistrationState::Failed);
        QCOMPARE(account->getError(), Reason::IOError);
        QVERIFY(m_network->registerRequests().empty());
    }
}

QTEST_GUILESS_MAIN(TestAccount)
#include "tst_Account.moc"
