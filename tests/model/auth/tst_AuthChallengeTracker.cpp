// The challenge tracker on the log text the SDK writes: texts in the SDK's form for each rule,
// then the SDK itself (simulated network) challenging REGISTERs and INVITEs, its log reaching
// the tracker through the application's log listener.
#include "model/auth/AuthChallengeTracker.h"
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "sdk/TestControl.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavrel;

namespace {
// Realm of the expected entries and of the registrar script. Several rows below spell the same
// realm out inside raw header text, so changing this constant alone breaks them. It differs from
// the users' domain, example.org, so an entry filed under the From domain would not be found.
const QString Realm = u"sip.example.org"_s;

// A SIP message as the SDK's log writes it: a direction line, the start line, then the headers.
QString logged(const QString &startLine, const QStringList &headers) {
    // The closing line feed lets two of these texts be concatenated: the second one's direction
    // line then starts a line of its own.
    return u"Message received:\n"_s + startLine + u'\n' + headers.join(u'\n') + u'\n';
}

// The status stays 401 even when the method is INVITE or SUBSCRIBE, so only the CSeq method
// decides whether the entry counts as a registration. The nonce also goes into the Call-ID: "N1"
// gives "cN1".
QString challenged401(const QString &user, const QString &nonce, const QString &method = u"REGISTER"_s) {
    return logged(u"SIP/2.0 401 Unauthorized"_s,
                  {u"From: <sip:%1@example.org>;tag=a1"_s.arg(user), u"To: <sip:%1@example.org>;tag=s1"_s.arg(user),
                   u"Call-ID: c%1"_s.arg(nonce), u"CSeq: 7 %1"_s.arg(method),
                   u"WWW-Authenticate: Digest realm=\"%1\", nonce=\"%2\", algorithm=MD5, qop=\"auth\""_s.arg(Realm,
                                                                                                             nonce)});
}

// Answers every INVITE with the response the test writes (as wire text, so that header forms
// are the peer's own); takes ACKs silently.
class ChallengingPeer : public SimulatedNetwork::Endpoint {
public:
    // Must be set before the first INVITE arrives, because calling an empty std::function throws.
    std::function<std::string(const SipMessage &)> reply;
    int invites = 0;

    // An empty result means no answer. That is what an ACK needs, since SIP never responds to one.
    std::vector<SipMessage> handle(const SipMessage &request, int64_t) override {
        if (request.method() != "INVITE")
            return {};
        // Counted before the reply is built, so an INVITE whose reply text does not parse is still
        // included.
        ++invites;
        auto message = SipMessage::parse(reply(request));
        if (!message)
            return {};
        return {*message};
    }
};

// The 407 a proxy sends: the request's Via, From, To, Call-ID and CSeq copied by hand, then
// the challenge headers given.
std::string proxyChallenge(const SipMessage &request, const std::vector<std::string> &challenges, bool compact) {
    // Lines end in CRLF because this text is parsed as a wire message, unlike the log texts above,
    // which use bare line feeds. The copied headers let the caller match the response to its
    // INVITE.
    std::string text = "SIP/2.0 407 Proxy Authentication Required\r\n";
    // A request may carry several Via headers. A SIP response has to repeat them all in the same
    // order.
    for (const auto &via : request.headers("Via"))
        text += (compact ? "v: " : "Via: ") + via + "\r\n";
    text += (compact ? "f: " : "From: ") + request.header("From") + "\r\n";
    // The tag is appended blindly, which suits an initial INVITE, whose To has none. A request
    // inside a dialog would end up with two.
    text += (compact ? "t: " : "To: ") + request.header("To") + ";tag=px\r\n";
    text += (compact ? "i: " : "Call-ID: ") + request.header("Call-ID") + "\r\n";
    // CSeq has no compact form in SIP, and neither has Proxy-Authenticate, so both are written in
    // full in either mode.
    text += "CSeq: " + request.header("CSeq") + "\r\n";
    for (const auto &challenge : challenges)
        text += "Proxy-Authenticate: " + challenge + "\r\n";
    text += (compact ? "l: 0\r\n\r\n" : "Content-Length: 0\r\n\r\n");
    return text;
}

// Feeds the SIP stack's log texts to a tracker, as the application's log listener does.
class TrackerFeed : public LoggingServiceListener {
public:
    // The tracker is borrowed, so it has to outlive the time this listener stays registered.
    explicit TrackerFeed(AuthChallengeTracker *tracker) : m_tracker(tracker) {}
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain, LogLevel,
                             const std::string &message) override {
        // Text of other log domains is dropped here, so the tracker sees the SIP stack's output
        // alone.
        if (domain == "mirello")
            m_tracker->feed(QString::fromStdString(message));
    }

private:
    AuthChallengeTracker *m_tracker;
};

// Every line of the SIP stack domain, as written.
class SipLog : public LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain, LogLevel,
                             const std::string &message) override {
        if (domain == "mirello")
            lines.push_back(message);
    }
    // Filled throughout a test and printed by cleanup() only if that test failed.
    std::vector<std::string> lines;
};
} // namespace

// The text and rule tests feed hand-written messages to a tracker of their own, while the sdk
// tests read m_tracker, which the SDK's log fills through TrackerFeed. Qt Test runs init() and
// cleanup() around every test function and data row, so a core is started even for the rows that
// never use it.
class TestAuthChallengeTracker : public QObject {
    Q_OBJECT

private:
    // Takes everything pending for the pairs, oldest first: "user|realm|nonces|registration",
    // line feeds in nonces shown as commas.
    static QStringList drain(AuthChallengeTracker &tracker, const QStringList &pairs) {
        // Entries come out grouped in the order of the pairs asked, not in the order they were
        // fed. Draining also empties the tracker for those pairs.
        QStringList out;
        for (const QString &pair : pairs) {
            const QString user = pair.section(u'|', 0, 0);
            // Section 1 runs to the end of the string, so "alice|" gives the empty realm and
            // "|sip.example.org" gives the empty user.
            const QString realm = pair.section(u'|', 1);
            // The loop ends because each take removes one entry.
            while (tracker.hasPending(user, realm)) {
                // Starts as true so that "other" in the output proves takeChallenge() wrote the
                // flag.
                bool registration = true;
                const QString nonces = tracker.takeChallenge(user, realm, &registration);
                // replace() edits in place, hence the copy of the const string: "N1", line feed,
                // "N2" becomes "N1,N2".
                out << u"%1|%2|%3|%4"_s.arg(user, realm, QString(nonces).replace(u'\n', u','),
                                            registration ? u"REGISTER"_s : u"other"_s);
            }
        }
        return out;
    }

    // The SDK on its simulated network, its SIP log fed to the tracker.
    std::shared_ptr<Core> m_core;
    std::shared_ptr<SimulatedNetwork> m_network;
    // One object for the whole run, since TrackerFeed holds its address; init() empties it rather
    // than replacing it.
    AuthChallengeTracker m_tracker;
    std::shared_ptr<TrackerFeed> m_listener;
    std::shared_ptr<SipLog> m_sipLog;

    // After init() nothing else iterates the core, so traffic moves only in here. Six turns are a
    // fixed budget: an exchange that needed more would show up as a missing challenge.
    void settle() {
        for (int i = 0; i < 6; ++i)
            m_core->iterate();
    }
    // Does not check that registration succeeded; a challenged REGISTER is a valid outcome for the
    // callers. The settle() inside already sends it, so any registrar script has to be set
    // beforehand.
    std::shared_ptr<Account> registeredAccount(const std::string &user) {
        auto params = m_core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:" + user + "@example.org"));
        params->setServerAddress(Address::parse("sip:edge.example.org;transport=tls"));
        auto account = m_core->createAccount(params);
        m_core->addAccount(account);
        // Later calls go out under this account, which is why their challenges are expected under
        // the user "alice".
        m_core->setDefaultAccount(account);
        settle();
        return account;
    }
    void call(const std::string &target) {
        m_core->inviteAddress(Address::parse(target));
        settle();
    }

private slots:
    void init() {
        m_tracker.reset();
        m_sipLog = std::make_shared<SipLog>();
        m_listener = std::make_shared<TrackerFeed>(&m_tracker);
        LoggingService::get()->setLogLevel(LogLevel::Debug);
        // Both listeners are added before the core exists, so its start-up output is captured as
        // well.
        LoggingService::get()->addListener(m_listener);
        LoggingService::get()->addListener(m_sipLog);
        m_core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
        TestControl::useManualClock(m_core);
        m_network = TestControl::network(m_core);
        QVERIFY(m_network);
        QCOMPARE(m_core->start(), 0);
        m_core->iterate();
    }
    void cleanup() {
        // Listeners go first, so whatever the core logs while being destroyed does not reach the
        // tracker or the saved lines.
        LoggingService::get()->removeListener(m_listener);
        LoggingService::get()->removeListener(m_sipLog);
        if (QTest::currentTestFailed())
            for (const auto &line : m_sipLog->lines)
                qWarning().noquote() << QString::fromStdString(line);
        m_core.reset();
        m_network.reset();
    }

    // One log text per row, and what the tracker then holds for the pairs asked.
    void text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QStringList>("pending");
        const QStringList alice{u"alice|"_s + Realm};
        QTest::newRow("no challenge")
            << logged(u"SIP/2.0 200 OK"_s, {u"From: <sip:alice@example.org>"_s, u"CSeq: 1 REGISTER"_s}) << alice
            << QStringList();
        QTest::newRow("401 to a REGISTER") << challenged401(u"alice"_s, u"N1"_s) << alice
                                           << QStringList{u"alice|%1|N1|REGISTER"_s.arg(Realm)};
        // Challenges for one realm within one message form a single entry, with the nonces in
        // header order.
        QTest::newRow("407 with two nonces")
            << logged(u"SIP/2.0 407 Proxy Authentication Required"_s,
                      {u"From: \"Alice\" <sip:alice@example.org>;tag=x"_s, u"CSeq: 2 INVITE"_s,
                       u"Proxy-Authenticate: Digest realm=\"sip.example.org\", nonce=\"N1\""_s,
                       u"Proxy-Authenticate: Digest realm=\"sip.example.org\", nonce=\"N2\", stale=TRUE"_s})
            << alice << QStringList{u"alice|%1|N1,N2|other"_s.arg(Realm)};
        // A repeated nonce is kept once within the entry.
        QTest::newRow("same nonce twice")
            << logged(u"SIP/2.0 407 Proxy Authentication Required"_s,
                      {u"From: <sip:alice@example.org>"_s, u"CSeq: 2 INVITE"_s,
                       u"Proxy-Authenticate: Digest realm=\"sip.example.org\", nonce=\"N1\""_s,
                       u"Proxy-Authenticate: Digest realm=\"sip.example.org\", nonce=\"N1\""_s})
            << alice << QStringList{u"alice|%1|N1|other"_s.arg(Realm)};
        // One message yields an entry per realm. Asking for b.org first shows that lookup goes by
        // realm and not by position.
        QTest::newRow("two realms")
            << logged(u"SIP/2.0 401 Unauthorized"_s,
                      {u"From: <sip:alice@example.org>"_s, u"CSeq: 3 REGISTER"_s,
                       u"WWW-Authenticate: Digest realm=\"a.org\", nonce=\"NA\""_s,
                       u"WWW-Authenticate: Digest realm=\"b.org\", nonce=\"NB\""_s})
            << QStringList{u"alice|b.org"_s, u"alice|a.org"_s}
            << QStringList{u"alice|b.org|NB|REGISTER"_s, u"alice|a.org|NA|REGISTER"_s};
        // The entry exists although its nonce is empty, so an empty string from a take does not by
        // itself mean that nothing was pending.
        QTest::newRow("no nonce")
            << logged(u"SIP/2.0 401 Unauthorized"_s, {u"From: <sip:alice@example.org>"_s, u"CSeq: 3 REGISTER"_s,
                                                      u"WWW-Authenticate: Digest realm=\"sip.example.org\""_s})
            << alice << QStringList{u"alice|%1||REGISTER"_s.arg(Realm)};
        QTest::newRow("lower-case method and header names")
            << logged(u"SIP/2.0 401 Unauthorized"_s,
                      {u"from: <sips:alice@example.org>"_s, u"cseq: 4 register"_s,
                       u"www-authenticate: Digest realm=\"sip.example.org\", nonce=\"N4\""_s})
            << alice << QStringList{u"alice|%1|N4|REGISTER"_s.arg(Realm)};
        // The second pair asks for the real realm and finds nothing: an unquoted value is not read
        // as the realm.
        QTest::newRow("unquoted realm is the empty realm")
            << logged(u"SIP/2.0 401 Unauthorized"_s, {u"From: <sip:alice@example.org>"_s, u"CSeq: 5 REGISTER"_s,
                                                      u"WWW-Authenticate: Digest realm=sip.example.org, nonce=\"N5\""_s})
            << QStringList{u"alice|"_s, u"alice|"_s + Realm} << QStringList{u"alice||N5|REGISTER"_s};
        // Header names ignore case but parameter names do not: neither Realm nor Nonce is
        // recognised, leaving an entry with both fields empty.
        QTest::newRow("parameter name in another case")
            << logged(u"SIP/2.0 401 Unauthorized"_s, {u"From: <sip:alice@example.org>"_s, u"CSeq: 5 REGISTER"_s,
                                                      u"WWW-Authenticate: Digest Realm=\"sip.example.org\", Nonce=\"N\""_s})
            << QStringList{u"alice|"_s} << QStringList{u"alice|||REGISTER"_s};
        // %69 is "i" and %40 is "@", so the user is stored decoded, as alice@home.
        QTest::newRow("compact From, percent-encoded user")
            << logged(u"SIP/2.0 407 Proxy Authentication Required"_s,
                      {u"f: <sip:al%69ce%40home@example.org>;tag=1"_s, u"CSeq: 6 INVITE"_s,
                       u"Proxy-Authenticate: Digest realm=\"sip.example.org\", nonce=\"N6\""_s})
            << QStringList{u"alice@home|"_s + Realm} << QStringList{u"alice@home|%1|N6|other"_s.arg(Realm)};
        QTest::newRow("blank before the colon")
            << logged(u"SIP/2.0 401 Unauthorized"_s, {u"From: <sip:alice@example.org>"_s, u"CSeq: 5 REGISTER"_s,
                                                      u"WWW-Authenticate : Digest realm=\"sip.example.org\", nonce=\"N\""_s})
            << alice << QStringList();
        // A challenge without a From is kept under the empty user instead of being dropped.
        QTest::newRow("no From: the empty user")
            << logged(u"SIP/2.0 401 Unauthorized"_s,
                      {u"CSeq: 5 REGISTER"_s, u"WWW-Authenticate: Digest realm=\"sip.example.org\", nonce=\"N7\""_s})
            << QStringList{u"|"_s + Realm} << QStringList{u"|%1|N7|REGISTER"_s.arg(Realm)};
        QTest::newRow("no CSeq: not a registration")
            << logged(u"SIP/2.0 401 Unauthorized"_s, {u"From: <sip:alice@example.org>"_s,
                                                      u"WWW-Authenticate: Digest realm=\"sip.example.org\", nonce=\"N8\""_s})
            << alice << QStringList{u"alice|%1|N8|other"_s.arg(Realm)};
        // Each message keeps its own From, CSeq and challenges.
        QTest::newRow("two messages in one text")
            << challenged401(u"alice"_s, u"NA"_s) + challenged401(u"bob"_s, u"NB"_s, u"SUBSCRIBE"_s)
            << QStringList{u"alice|"_s + Realm, u"bob|"_s + Realm}
            << QStringList{u"alice|%1|NA|REGISTER"_s.arg(Realm), u"bob|%1|NB|other"_s.arg(Realm)};
        // Carol's later From must not take over alice's challenge, and her request adds no entry
        // of its own.
        QTest::newRow("request after a challenge")
            << challenged401(u"alice"_s, u"NA"_s) +
                   logged(u"REGISTER sip:example.org SIP/2.0"_s, {u"From: <sip:carol@example.org>"_s,
                                                                  u"CSeq: 8 REGISTER"_s})
            << QStringList{u"alice|"_s + Realm, u"carol|"_s + Realm}
            << QStringList{u"alice|%1|NA|REGISTER"_s.arg(Realm)};
    }
    void text() {
        QFETCH(QString, text);
        QFETCH(QStringList, pairs);
        QFETCH(QStringList, pending);
        AuthChallengeTracker tracker;
        tracker.feed(text);
        QCOMPARE(drain(tracker, pairs), pending);
    }

    // In every row the pieces joined together give back the input, line endings included. A piece
    // begins at each start line, and text before the first one is a piece too.
    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("one message") << u"SIP/2.0 401 Unauthorized\nFrom: x\n"_s
                                     << QStringList{u"SIP/2.0 401 Unauthorized\nFrom: x\n"_s};
        QTest::newRow("prologue") << u"Message received:\nSIP/2.0 200 OK\nA: b"_s
                                  << QStringList{u"Message received:\n"_s, u"SIP/2.0 200 OK\nA: b"_s};
        QTest::newRow("request and response") << u"INVITE sip:b@x SIP/2.0\r\nA: 1\r\nSIP/2.0 100 Trying\r\n"_s
                                              << QStringList{u"INVITE sip:b@x SIP/2.0\r\nA: 1\r\n"_s,
                                                             u"SIP/2.0 100 Trying\r\n"_s};
        QTest::newRow("no message") << u"just text"_s << QStringList{u"just text"_s};
        QTest::newRow("ends at a start line") << u"x\nSIP/2.0 200 OK"_s
                                              << QStringList{u"x\n"_s, u"SIP/2.0 200 OK"_s};
        // Unlike the header names, the version in a start line has to match in case.
        QTest::newRow("version in lower case is no start line") << u"x\nsip/2.0 200 OK"_s
                                                                << QStringList{u"x\nsip/2.0 200 OK"_s};
    }
    void split() {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(AuthChallengeTracker::splitMessages(text), pieces);
    }

    // Nine challenges are fed and eight kept: N1 falls out, and N2 to N9 come back oldest first.
    void keepsTheNewestEight() {
        AuthChallengeTracker tracker;
        for (int n = 1; n <= 9; ++n)
            tracker.feed(challenged401(u"alice"_s, u"N%1"_s.arg(n)));
        QStringList expected;
        for (int n = 2; n <= 9; ++n)
            expected << u"alice|%1|N%2|REGISTER"_s.arg(Realm).arg(n);
        QCOMPARE(drain(tracker, {u"alice|"_s + Realm}), expected);
    }

    // The INVITE challenge is older, yet takeRegistrationChallenge() passes over it and leaves it
    // pending for takeChallenge().
    void takeOrder() {
        AuthChallengeTracker tracker;
        tracker.feed(challenged401(u"alice"_s, u"INV"_s, u"INVITE"_s));
        tracker.feed(challenged401(u"alice"_s, u"REG"_s));
        QVERIFY(tracker.hasPendingRegistration(u"alice"_s, Realm));
        QVERIFY(!tracker.hasPendingRegistration(u"bob"_s, Realm));
        QCOMPARE(tracker.takeRegistrationChallenge(u"alice"_s, Realm), u"REG"_s);
        QVERIFY(!tracker.hasPendingRegistration(u"alice"_s, Realm));
        QCOMPARE(tracker.takeRegistrationChallenge(u"alice"_s, Realm), QString());
        QVERIFY(tracker.hasPending(u"alice"_s, Realm));
        bool registration = true;
        QCOMPARE(tracker.takeChallenge(u"alice"_s, Realm, &registration), u"INV"_s);
        QVERIFY(!registration);
        QVERIFY(!tracker.hasPending(u"alice"_s, Realm));
        // Set back to true to show that a take which finds nothing also writes false.
        registration = true;
        QCOMPARE(tracker.takeChallenge(u"alice"_s, Realm, &registration), QString());
        QVERIFY(!registration);
        // User and realm compare exactly.
        tracker.feed(challenged401(u"alice"_s, u"X"_s));
        QVERIFY(!tracker.hasPending(u"Alice"_s, Realm));
        QVERIFY(!tracker.hasPending(u"alice"_s, Realm.toUpper()));
        tracker.discardPending(u"alice"_s, Realm);
        QVERIFY(!tracker.hasPending(u"alice"_s, Realm));
    }

    // The REGISTER challenges nobody answered go, the user's other challenges and other users'
    // stay in their order.
    void discardRegistrations() {
        // The registrations stand on both sides of the INVITE entry, so the discard has to remove
        // them without disturbing what lies between.
        AuthChallengeTracker tracker;
        tracker.feed(challenged401(u"alice"_s, u"R1"_s));
        tracker.feed(challenged401(u"alice"_s, u"INV"_s, u"INVITE"_s));
        tracker.feed(challenged401(u"alice"_s, u"R2"_s));
        tracker.feed(challenged401(u"bob"_s, u"B1"_s));
        tracker.discardPendingRegistrations(u"alice"_s);
        QVERIFY(!tracker.hasPendingRegistration(u"alice"_s, Realm));
        QCOMPARE(drain(tracker, {u"alice|"_s + Realm, u"bob|"_s + Realm}),
                 (QStringList{u"alice|%1|INV|other"_s.arg(Realm), u"bob|%1|B1|REGISTER"_s.arg(Realm)}));
        // drain() has already taken INV, so hasPending(), which covers both kinds of entry, can be
        // expected to be false after this second discard.
        tracker.feed(challenged401(u"alice"_s, u"R3"_s));
        tracker.discardPendingRegistrations(u"alice"_s);
        QVERIFY(!tracker.hasPending(u"alice"_s, Realm));
    }

    // The SDK's own log of a REGISTER challenged by the registrar.
    void sdkRegisterChallenge() {
        SimulatedNetwork::RegistrarScript script;
        script.answer = SimulatedNetwork::Answer::Challenge;
        script.realm = Realm.toStdString();
        script.password = "alicepw";
        // The core is given no credentials in this test, so the challenge stays unanswered and
        // pending.
        m_network->setScript("alice", script);
        registeredAccount("alice");
        const QString nonce = QString::fromStdString(m_network->lastNonce("alice"));
        // Guards the comparison below: a take that finds nothing returns an empty string, which
        // would equal an empty nonce.
        QVERIFY(!nonce.isEmpty());
        QVERIFY(m_tracker.hasPendingRegistration(u"alice"_s, Realm));
        QCOMPARE(m_tracker.takeRegistrationChallenge(u"alice"_s, Realm), nonce);
    }

    // A proxy that challenges an INVITE twice over, in one answer: both nonces, one entry.
    void sdkInviteChallengeWithTwoNonces_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("long header names") << false;
        QTest::newRow("compact header names") << true;
    }
    void sdkInviteChallengeWithTwoNonces() {
        QFETCH(bool, compact);
        registeredAccount("alice");
        auto peer = std::make_shared<ChallengingPeer>();
        peer->reply = [compact](const SipMessage &request) {
            return proxyChallenge(request,
                                  {"Digest realm=\"sip.example.org\", nonce=\"first-n\", algorithm=MD5",
                                   "Digest realm=\"sip.example.org\", nonce=\"second-n\", algorithm=SHA-256"},
                                  compact);
        };
        m_network->addEndpoint("bob", peer);
        call("sip:bob@example.org");
        // A second INVITE would bring a second challenge, and with it another entry in the drained
        // list.
        QCOMPARE(peer->invites, 1);
        QCOMPARE(drain(m_tracker, {u"alice|"_s + Realm}), QStringList{u"alice|%1|first-n,second-n|other"_s.arg(Realm)});
    }

    // Many challenges for one user and realm: the oldest fall out.
    void sdkManyChallenges() {
        registeredAccount("alice");
        auto peer = std::make_shared<ChallengingPeer>();
        int n = 0;
        // The lambda refers to n on this function's stack, so no INVITE may reach the peer after
        // the function returns.
        peer->reply = [&n](const SipMessage &request) {
            return proxyChallenge(request, {"Digest realm=\"sip.example.org\", nonce=\"n" + std::to_string(++n) + "\""},
                                  false);
        };
        m_network->addEndpoint("bob", peer);
        for (int i = 0; i < 10; ++i)
            call("sip:bob@example.org");
        QCOMPARE(peer->invites, 10);
        QStringList expected;
        // Ten calls produce n1 to n10, and the newest eight are n3 to n10. This relies on exactly
        // one INVITE per call, as checked above.
        for (int k = 3; k <= 10; ++k)
            expected << u"alice|%1|n%2|other"_s.arg(Realm).arg(k);
        QCOMPARE(drain(m_tracker, {u"alice|"_s + Realm}), expected);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAuthChallengeTracker)
#include "tst_AuthChallengeTracker.moc"
