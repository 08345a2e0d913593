// The line authentication flow: its decisions over the challenge tracker, the broker and the
// real keychain (private bus), seen through a recording port; then the whole road on the SDK's
// simulated registrar, with the log scanned for the password.
#include "model/auth/AuthChallengeTracker.h"
#include "model/auth/ILineAuthPort.h"
#include "model/auth/LineAuthFlow.h"
#include "model/auth/LineSecretBroker.h"
#include "model/auth/LineSecrets.h"
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "sdk/TestControl.h"
#include "tests/model/auth/ScriptedKeyStore.h"
#include "tests/model/auth/SdkLineDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Kind = LineSecretBroker::Kind;

namespace {
// Realm and domain differ on purpose of the checks: the tracker is asked by realm, the keychain
// entry is named by domain, and mixing them up makes a lookup miss.
const QString Realm = u"sip.example.org"_s;
const QString Domain = u"example.org"_s;

// A challenge as the SDK's log writes it.
QString challenge(const QString &user, const QString &nonce, const QString &method) {
    return u"Message received:\nSIP/2.0 401 Unauthorized\nFrom: <sip:%1@example.org>;tag=a\nCSeq: 3 %2\n"
           "WWW-Authenticate: Digest realm=\"%3\", nonce=\"%4\", qop=\"auth\"\n"_s.arg(user, method, Realm, nonce);
}

// Keeps what the flow did (calls) apart from what it reported (decisions), since a retry or a stop
// is reported without any call. Both lists are in order of arrival, so comparing them also checks
// the sequence.
class RecordingPort : public ILineAuthPort {
public:
    // Set by the test before the flow runs; it is the answer the flow gets from callActive().
    bool call = false;
    QStringList calls;
    QList<LineAuthDecision> decisions;

    bool callActive() const override { return call; }
    void installSecret(Kind kind, const QString &secret) override {
        // The secret is part of the entry, for example "install pw s3cret", so comparing the list
        // also proves which secret was installed.
        calls << (kind == Kind::Ha1 ? u"install ha1 "_s : u"install pw "_s) + secret;
    }
    void refreshLineRegister() override { calls << u"refresh"_s; }
    void promptPassword() override { calls << u"prompt"_s; }
    void decided(const LineAuthDecision &decision) override { decisions << decision; }

    // Each round: "<nonce> <kind> retry|install|install+refresh|-".
    QStringList rounds() const {
        // Indexed by the numeric value of Kind, so the order must follow the enumeration, and a
        // new kind needs a name here.
        static const char *const names[] = {"pw", "ha1", "ask", "stop"};
        QStringList out;
        // Retry is looked at before install, so a decision with both flags reads "retry". A
        // REGISTER challenge N1 answered with the password and a refresh becomes "N1 pw
        // install+refresh"; without a nonce the line starts with "-".
        for (const auto &d : decisions)
            out << u"%1 %2 %3"_s.arg(d.nonce.isEmpty() ? u"-"_s : QString(d.nonce).replace(u'\n', u','),
                                     QString::fromLatin1(names[int(d.kind)]),
                                     d.retry ? u"retry"_s
                                     : d.install ? (d.refreshRegister ? u"install+refresh"_s : u"install"_s)
                                                 : u"-"_s);
        return out;
    }
};

} // namespace

// Each test builds its own flow over the shared m_broker and m_tracker, and can therefore prepare
// their state beforehand and inspect it afterwards. The keychain behind them runs once for the
// whole class, which is why entries are separated by user name and not by deleting them.
class TestLineAuthFlow : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_keyring;
    // Counts the rows run so far; it gives every one its own user and so its own keychain entry.
    int m_round = 0;
    QString m_user;
    QString m_line;
    LineSecretBroker m_broker;
    AuthChallengeTracker m_tracker;

    // The last field is the digest flag, so requests built here can be tied to a line; hasSecret
    // tells whether the SDK says it was already given one.
    LineAuthRequest lineRequest(bool hasSecret = false) const { return {m_user, Domain, Realm, hasSecret, true}; }
    // Writes to the real keychain past the call list: refusedRegisterWithoutChallenge() stores a
    // record and still expects keys.calls to be empty.
    void store(ScriptedKeyStore &store, const QByteArray &record) {
        QCOMPARE(store.keychain().write(m_line, record), SecureKeyStore::WriteStatus::Written);
    }

private slots:
    void initTestCase() { QVERIFY(m_keyring.startWithKeyring()); }
    // The key id is derived from the new user, so m_user comes first. A new broker also forgets
    // the budget and the generations that the previous row used up.
    void init() {
        m_user = u"agent%1"_s.arg(++m_round);
        m_line = lineSecretKeyId(m_user, Domain);
        m_broker = LineSecretBroker();
        m_tracker.reset();
    }
    void cleanupTestCase() { m_keyring.stop(); }

    // A request the flow cannot tie to a line only prompts, and leaves the tracker alone.
    void unmatchedRequestPrompts_data() {
        // Each row breaks one condition and leaves the other two valid, so a row fails only for
        // its own reason.
        QTest::addColumn<bool>("digest");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("domain");
        QTest::newRow("other method") << false << u"alice"_s << Domain;
        QTest::newRow("no user") << true << QString() << Domain;
        QTest::newRow("no domain") << true << u"alice"_s << QString();
    }
    void unmatchedRequestPrompts() {
        QFETCH(bool, digest);
        QFETCH(QString, user);
        QFETCH(QString, domain);
        m_tracker.feed(challenge(user, u"N"_s, u"REGISTER"_s));
        ScriptedKeyStore keys;
        RecordingPort port;
        LineAuthFlow flow(m_broker, m_tracker);
        // The results used in these tests are 0 for a secret installed, 1 for the user asked and 2
        // for a stop.
        QCOMPARE(flow.onAuthenticationRequested({user, domain, Realm, false, digest}, port, keys), 1);
        QCOMPARE(port.calls, QStringList{u"prompt"_s});
        QVERIFY(port.decisions.isEmpty());
        QVERIFY(keys.calls.isEmpty());
        // The challenge is still pending, so a later request that does match can use it.
        QVERIFY(m_tracker.hasPending(user, Realm));
        // The refused-REGISTER road does nothing at all for it.
        flow.onRegistrationUnauthorized({user, domain, Realm, false, digest}, port, keys);
        // Still the single prompt of the first call; a second entry would mean that the other road
        // had asked too.
        QCOMPARE(port.calls, QStringList{u"prompt"_s});
    }

    // One request, by what was pending and whether a call is up.
    void request_data() {
        QTest::addColumn<QString>("pendingMethod"); // empty: nothing pending
        QTest::addColumn<bool>("call");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("rounds");
        QTest::newRow("nothing pending") << QString() << false << QStringList{u"install pw s3cret"_s}
                                         << QStringList{u"- pw install"_s};
        QTest::newRow("INVITE challenge") << u"INVITE"_s << false << QStringList{u"install pw s3cret"_s}
                                          << QStringList{u"N pw install"_s};
        QTest::newRow("REGISTER challenge: refresh")
            << u"REGISTER"_s << false << QStringList{u"install pw s3cret"_s, u"refresh"_s}
            << QStringList{u"N pw install+refresh"_s};
        QTest::newRow("REGISTER challenge during a call: no refresh")
            << u"REGISTER"_s << true << QStringList{u"install pw s3cret"_s} << QStringList{u"N pw install"_s};
    }
    void request() {
        QFETCH(QString, pendingMethod);
        QFETCH(bool, call);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, rounds);
        ScriptedKeyStore keys;
        store(keys, "pw:s3cret");
        if (!pendingMethod.isEmpty())
            m_tracker.feed(challenge(m_user, u"N"_s, pendingMethod));
        RecordingPort port;
        port.call = call;
        LineAuthFlow flow(m_broker, m_tracker);
        QCOMPARE(flow.onAuthenticationRequested(lineRequest(), port, keys), 0);
        QCOMPARE(port.calls, calls);
        QCOMPARE(port.rounds(), rounds);
        // first() is allowed here because the comparison of rounds() above has already left the
        // test if the list were empty.
        QCOMPARE(port.decisions.first().callActive, call);
        QCOMPARE(port.decisions.first().challengeWasRegistration, pendingMethod == u"REGISTER"_s);
        QVERIFY(!port.decisions.first().registration);
        // Serving the request uses up the challenge; left pending, it would be taken for the
        // answer to the next request.
        QVERIFY(!m_tracker.hasPending(m_user, Realm));
    }

    // Queued REGISTER challenges are worked through in one decision; the secret is installed
    // once, for the last, unless the broker's budget runs out on the way.
    void refusedRegister_data() {
        QTest::addColumn<int>("challenges");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("rounds");
        QTest::newRow("one") << 1 << QStringList{u"install pw s3cret"_s, u"refresh"_s}
                             << QStringList{u"N1 pw install+refresh"_s};
        QTest::newRow("two") << 2 << QStringList{u"install pw s3cret"_s, u"refresh"_s}
                             << QStringList{u"N1 pw retry"_s, u"N2 pw install+refresh"_s};
        QTest::newRow("three: the realm's budget is spent")
            << 3 << QStringList{u"prompt"_s} << QStringList{u"N1 pw retry"_s, u"N2 pw retry"_s, u"N3 ask -"_s};
    }
    void refusedRegister() {
        QFETCH(int, challenges);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, rounds);
        ScriptedKeyStore keys;
        store(keys, "pw:s3cret");
        // An INVITE challenge in between stays where it is.
        m_tracker.feed(challenge(m_user, u"INV"_s, u"INVITE"_s));
        for (int n = 1; n <= challenges; ++n)
            m_tracker.feed(challenge(m_user, u"N%1"_s.arg(n), u"REGISTER"_s));
        RecordingPort port;
        LineAuthFlow flow(m_broker, m_tracker);
        flow.onRegistrationUnauthorized(lineRequest(true), port, keys);
        QCOMPARE(port.calls, calls);
        QCOMPARE(port.rounds(), rounds);
        for (const auto &d : port.decisions)
            QVERIFY(d.registration && d.challengeWasRegistration && d.hasSecret);
        QVERIFY(!m_tracker.hasPendingRegistration(m_user, Realm));
        // Taking the challenge proves that the INVITE one, although fed first, was neither used
        // nor dropped while the REGISTER ones were worked through.
        QCOMPARE(m_tracker.takeChallenge(m_user, Realm), u"INV"_s);
    }

    // A refused registration without a REGISTER challenge ends before the keychain is read and
    // without a decision. This differs from onAuthenticationRequested(), which installs the stored
    // secret even when nothing is pending.
    void refusedRegisterWithoutChallenge() {
        ScriptedKeyStore keys;
        store(keys, "pw:s3cret");
        m_tracker.feed(challenge(m_user, u"INV"_s, u"INVITE"_s));
        RecordingPort port;
        LineAuthFlow flow(m_broker, m_tracker);
        flow.onRegistrationUnauthorized(lineRequest(true), port, keys);
        QVERIFY(port.calls.isEmpty());
        QVERIFY(port.decisions.isEmpty());
        QVERIFY(keys.calls.isEmpty());
    }

    // The server challenges the supplied secret again with the very same nonce: wiped, asked.
    void sameNonceAgainWipes() {
        ScriptedKeyStore keys;
        store(keys, "pw:wrong");
        m_broker.onSecretRotated(m_line);
        LineAuthFlow flow(m_broker, m_tracker);
        RecordingPort port;
        m_tracker.feed(challenge(m_user, u"N"_s, u"REGISTER"_s));
        QCOMPARE(flow.onAuthenticationRequested(lineRequest(true), port, keys), 0);
        // The first request has taken the challenge, so the same nonce must be fed again for the
        // second to see it. The first round ends with install and refresh, the second with a
        // prompt and a deleted record.
        m_tracker.feed(challenge(m_user, u"N"_s, u"REGISTER"_s));
        QCOMPARE(flow.onAuthenticationRequested(lineRequest(true), port, keys), 1);
        QCOMPARE(port.calls, (QStringList{u"install pw wrong"_s, u"refresh"_s, u"prompt"_s}));
        QCOMPARE(port.rounds(), (QStringList{u"N pw install+refresh"_s, u"N ask -"_s}));
        QCOMPARE(keys.keychain().read(m_line).status, SecureKeyStore::NotFound);
    }

    // The broker's Stop: nothing installed, nobody asked.
    void stopDoesNothing() {
        ScriptedKeyStore keys; // nothing stored
        m_broker.onSecretRotated(m_line);
        RecordingPort port;
        port.call = true;
        LineAuthFlow flow(m_broker, m_tracker);
        QCOMPARE(flow.onAuthenticationRequested(lineRequest(true), port, keys), 2);
        QVERIFY(port.calls.isEmpty());
        // The stop is still reported as a decision, so a caller can record it although the port is
        // not asked to do anything.
        QCOMPARE(port.rounds(), QStringList{u"- stop -"_s});
    }

    void registrationOk_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("pendingKept");
        QTest::newRow("with user") << u"agent"_s << false;
        QTest::newRow("empty user: tracker left alone") << QString() << true;
    }
    // The refusal comes first, so the success has to leave the line refreshable in spite of it.
    // With the new broker from init() the generation then reads 1, also for the empty user, where
    // only the tracker step is left out.
    void registrationOk() {
        QFETCH(QString, user);
        QFETCH(bool, pendingKept);
        m_tracker.feed(challenge(user, u"N"_s, u"REGISTER"_s));
        ScriptedKeyStore keys;
        m_broker.onRegistrationForbidden(m_line, keys);
        LineAuthFlow flow(m_broker, m_tracker);
        flow.onRegistrationOk(m_line, user, Realm);
        QCOMPARE(m_broker.credentialGeneration(m_line), quint64(1));
        QVERIFY(m_broker.canRefreshLine(m_line));
        QCOMPARE(m_tracker.hasPending(user, Realm), pendingKept);
    }

    // Forbidden: the secret goes only when nothing changed during the grace period.
    void forbiddenGrace_data() {
        // The first row is the one that wipes; each other row changes a single condition, and that
        // alone must save the secret.
        QTest::addColumn<bool>("registeredMeanwhile");
        QTest::addColumn<bool>("accountExists");
        QTest::addColumn<bool>("call");
        QTest::addColumn<bool>("wiped");
        QTest::newRow("nothing changed") << false << true << false << true;
        QTest::newRow("registered meanwhile") << true << true << false << false;
        QTest::newRow("account removed") << false << false << false << false;
        QTest::newRow("call active") << false << true << true << false;
    }
    void forbiddenGrace() {
        QFETCH(bool, registeredMeanwhile);
        QFETCH(bool, accountExists);
        QFETCH(bool, call);
        QFETCH(bool, wiped);
        ScriptedKeyStore keys;
        store(keys, "pw:s3cret");
        LineAuthFlow flow(m_broker, m_tracker);
        // The generation returned here is the caller's memory of the refusal, to be handed back
        // when the grace period ends. The test passes it on directly, so no real time has to
        // elapse.
        const quint64 generation = flow.onRegistrationForbidden(m_line);
        QCOMPARE(m_broker.credentialGeneration(m_line), generation);
        if (registeredMeanwhile)
            flow.onRegistrationOk(m_line, m_user, Realm);
        QCOMPARE(flow.onForbiddenGraceExpired(m_line, generation, accountExists, call, keys), wiped);
        QCOMPARE(keys.keychain().read(m_line).status, wiped ? SecureKeyStore::NotFound : SecureKeyStore::Ok);
        // Wiping and blocking go together: the line may be refreshed exactly when its secret was
        // kept.
        QCOMPARE(m_broker.canRefreshLine(m_line), !wiped);
    }

    // The road on the SDK: the registrar challenges, the SDK asks, the flow serves the stored
    // password through the SDK port and the line registers; with a wrong stored password the
    // same nonce comes back, the secret is wiped and the user asked. No log line and no crash
    // report text list carries the password except as a secret to mask.
    void sdkRoad_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("prompts");
        QTest::newRow("right password") << u"c0rrect horse"_s << true << 0;
        QTest::newRow("wrong password") << u"wr0ng horse"_s << false << 1;
    }
    void sdkRoad() {
        QFETCH(QString, stored);
        QFETCH(bool, registered);
        QFETCH(int, prompts);
        LogCapture logs;
        ScriptedKeyStore keys;
        store(keys, passwordRecord(stored));
        auto core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        tavrel::TestControl::useManualClock(core);
        auto network = tavrel::TestControl::network(core);
        QVERIFY(network);
        tavrel::SimulatedNetwork::RegistrarScript script;
        script.answer = tavrel::SimulatedNetwork::Answer::Challenge;
        script.realm = Realm.toStdString();
        script.password = "c0rrect horse";
        // With the wrong password the registrar repeats its nonce, which is the sign by which the
        // broker tells a rejected secret, as in sameNonceAgainWipes().
        script.repeatNonce = true;
        // The script is set under the user's name before the core starts, so the first REGISTER
        // already meets the challenge.
        network->setScript(m_user.toStdString(), script);
        LineAuthFlow flow(m_broker, m_tracker);
        auto driver = std::make_shared<FlowDriver>(flow, m_tracker, keys);
        tavrel::LoggingService::get()->setLogLevel(tavrel::LogLevel::Debug);
        // The driver listens to the log as well as to the core, and it does so before start(), so
        // nothing written during the start is missed.
        tavrel::LoggingService::get()->addListener(driver);
        core->addListener(driver);
        QCOMPARE(core->start(), 0);
        auto params = core->createAccountParams();
        params->setIdentityAddress(tavrel::Address::parse("sip:" + m_user.toStdString() + "@example.org"));
        params->setServerAddress(tavrel::Address::parse("sip:edge.example.org;transport=tls"));
        // The driver needs the account before addAccount(), because from there on its registration
        // can begin and call back into the driver.
        driver->account = core->createAccount(params);
        QCOMPARE(core->addAccount(driver->account), 0);
        // A fixed number of rounds instead of waiting for a state, so the wrong password, which
        // never reaches Ok, ends the loop as well.
        for (int i = 0; i < 10; ++i)
            core->iterate();
        // The logging service is shared by the process; a driver left there would go on receiving
        // lines after the flow it refers to is gone.
        tavrel::LoggingService::get()->removeListener(driver);
        QCOMPARE(driver->account->getState() == tavrel::RegistrationState::Ok, registered);
        QCOMPARE(driver->prompts, prompts);
        QCOMPARE(keys.keychain().read(m_line).status, registered ? SecureKeyStore::Ok : SecureKeyStore::NotFound);
        core->stop();
        core->iterate();
        // The secret never reached a log.
        QVERIFY2(!driver->log.isEmpty(), "the SDK wrote nothing");
        QVERIFY(!driver->log.contains(stored));
        // The application's own log is searched separately, since the driver holds just the lines
        // of the SDK.
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(stored), qPrintable(line));
    }
};

// Creates a QCoreApplication without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLineAuthFlow)
#include "tst_LineAuthFlow.moc"
