// The account manager's services of the SDK against the platform simulator's account manager over
// HTTPS on loopback: account creation from tokens, linking with codes under HTTP digest (with a
// password or an HA1 computed here independently), the devices of an account, the errors and
// their per-parameter texts, refused addresses and certificates, and that a request released
// before its answer reports nothing.
#include "sdk/AccountDevice.h"
#include "sdk/AccountManagerServices.h"
#include "sdk/Core.h"
#include "sdk/Dictionary.h"
#include "sdk/Factory.h"
#include "sim/AccountManagerService.h"
#include "sim/PlatformSim.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using tavrel::AccountManagerServicesRequest;

namespace {
// One listener callback flattened into plain values that QCOMPARE can print. keys and values run
// in parallel: values.at(i) is the text for keys.at(i). A default-built Outcome has an empty kind
// and type -1, so it matches none of the kinds the tests expect.
struct Outcome {
    QString kind; // "success", "error", "devices"
    int type = -1;
    int status = 0;
    QString data;
    QString message;
    QStringList keys;
    QStringList values;
    // Shared pointers keep the devices usable after the callback has returned.
    // listsAndDeletesDevices hands one of them back to a deletion request.
    QList<std::shared_ptr<tavrel::AccountDevice>> devices;
};

// Turns each callback into one more entry of outcomes, in the order of arrival. run() reads the
// first entry, while releasedRequestReportsNothing checks that there is none.
class Recorder : public tavrel::AccountManagerServicesRequestListener {
public:
    QList<Outcome> outcomes;
    void onRequestSuccessful(const std::shared_ptr<const AccountManagerServicesRequest> &request,
                             const std::string &data) override {
        // The initialiser is positional and follows the field order of Outcome, so a field added
        // in the middle of the struct shifts these values. The callback carries no status, so the
        // 200 is filled in here and proves nothing about the server's answer.
        outcomes.append({u"success"_s, int(request->getType()), 200, QString::fromStdString(data), {}, {}, {}, {}});
    }
    void onRequestError(const std::shared_ptr<const AccountManagerServicesRequest> &request, int status,
                        const std::string &message, const std::shared_ptr<const tavrel::Dictionary> &errors) override {
        Outcome o{u"error"_s, int(request->getType()), status, {}, QString::fromStdString(message), {}, {}, {}};
        // The dictionary may be null. Null and empty both end as empty keys, so the tests that
        // expect no parameter errors accept either.
        if (errors) {
            // The order of getKeys() is kept, and refusedCreation compares whole lists, so order
            // counts there: "password" has to come before "username".
            for (const auto &key : errors->getKeys()) {
                o.keys << QString::fromStdString(key);
                o.values << QString::fromStdString(errors->getString(key));
            }
        }
        outcomes.append(o);
    }
    void onDevicesListFetched(const std::shared_ptr<const AccountManagerServicesRequest> &request,
                              const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices) override {
        Outcome o{u"devices"_s, int(request->getType()), 200, {}, {}, {}, {}, {}};
        for (const auto &d : devices)
            o.devices << d;
        outcomes.append(o);
    }
};
} // namespace

class TestAccountManagerServices : public QObject {
    Q_OBJECT

    sim::PlatformSim m_sim;
    // The default TLS configuration as it was before initTestCase added the simulator's CA.
    // untrustedCertificate puts it back for a moment to take the trust away.
    QSslConfiguration m_systemTls;
    std::shared_ptr<tavrel::Core> m_core;
    std::shared_ptr<tavrel::AccountManagerServices> m_services;
    // Calls iterate() on the core every 5 ms while an event loop runs, which includes the waits in
    // run() and QTRY_VERIFY.
    QTimer m_iterate;

    // Returns a reference, so tests prepare and inspect the simulator's accounts and tokens
    // directly, without a request that would show up in its log.
    sim::AccountManagerService &accounts() { return m_sim.accountManager(); }
    QString domain() { return m_sim.world().sipDomain; }
    std::shared_ptr<tavrel::Address> address(const QString &user) {
        return tavrel::Factory::get()->createAddress(u"sip:%1@%2"_s.arg(user, domain()).toStdString());
    }

    // Submits the request with a fresh listener and waits for its one outcome.
    Outcome run(const std::shared_ptr<AccountManagerServicesRequest> &request) {
        auto recorder = std::make_shared<Recorder>();
        // The listener has to be in place before submit(), or an outcome reported at once, as a
        // refused address might be, would be missed.
        request->addListener(recorder);
        request->submit();
        // qWaitFor keeps processing events, so timers and sockets go on working while it waits.
        // After 60 seconds without a callback the default Outcome is returned, and the caller's
        // comparison of kind then fails.
        if (!QTest::qWaitFor([&] { return !recorder->outcomes.isEmpty(); }, 60000))
            return {};
        request->removeListener(recorder);
        return recorder->outcomes.first();
    }

    // What a browser does with the validation link: a GET trusting the simulator's CA.
    int openInBrowser(const QString &url) {
        QNetworkAccessManager nam;
        QNetworkRequest request{QUrl(url)};
        // The CA is added to this request's own configuration, so the call works whatever the
        // process-wide default is at the time.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        request.setSslConfiguration(tls);
        QNetworkReply *reply = nam.get(request);
        (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 60000);
        // Without an HTTP answer the attribute is an invalid QVariant and toInt() gives 0, so a
        // failed connection or a timeout can't pass for a 200.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }

    // Puts an account straight into the simulator, keyed by its user name. The fields not set here
    // keep the defaults of Account, so there is no phone, email or device unless a test adds one.
    void addUser(const QString &user, const QString &password) {
        sim::AccountManagerService::Account account;
        account.username = user;
        account.password = password;
        accounts().accounts.insert(user, account);
    }

private slots:
    // The order matters: the simulator must be running before its CA and address are read, and the
    // trusting TLS default is installed before the core and its services are created.
    void initTestCase() {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_systemTls = QSslConfiguration::defaultConfiguration();
        // The CA goes into a copy, which leaves m_systemTls without it.
        QSslConfiguration tls = m_systemTls;
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        m_core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        m_core->getConfig()->setString("account_creator", "url", m_sim.accountManagerUrl().toString().toStdString());
        m_services = m_core->createAccountManagerServices();
        // The lambda uses m_core without a null check, so the timer may run only while the core
        // exists.
        connect(&m_iterate, &QTimer::timeout, this, [this] { m_core->iterate(); });
        m_iterate.start(5);
    }

    // Undoes initTestCase in reverse. The timer stops first because its lambda would otherwise
    // call iterate() on a null core, and the services go before the core that created them. The
    // simulator outlives both.
    void cleanupTestCase() {
        m_iterate.stop();
        m_services.reset();
        m_core.reset();
        m_sim.stop();
    }

    // Qt Test calls this before each test function and each data row, so no row sees the accounts,
    // tokens or credentials of the one before. A right credential left over from another row could
    // otherwise hide a refusal that credential() expects.
    void init() {
        accounts().accounts.clear();
        // smsUnavailable switches this off and doesn't restore it.
        accounts().smsAvailable = true;
        accounts().requestTokens.clear();
        accounts().creationTokens.clear();
        m_core->clearAllAuthInfo();
        // refusedAddress overwrites the address in the shared configuration, so it is set again
        // here.
        m_core->getConfig()->setString("account_creator", "url", m_sim.accountManagerUrl().toString().toStdString());
        // Tests count the logged requests or expect none, so the log has to start empty.
        m_sim.clearRequests();
    }

    // Fault caught: a creation road that loses the token between the steps, reads the wrong
    // field of an answer, or changes the password on the way.
    void createsAnAccountFromTokens() {
        const Outcome requested = run(m_services->createGetAccountCreationRequestTokenRequest());
        QCOMPARE(requested.kind, u"success"_s);
        QCOMPARE(requested.type, int(AccountManagerServicesRequest::Type::AccountCreationRequestToken));
        // The answer is a link for the user to open, not the bare token. The token is the last
        // path segment: a link ending in "/abc" yields "abc".
        const QUrl link(requested.data);
        QCOMPARE(link.scheme(), u"https"_s);
        QCOMPARE(link.host(), m_sim.accountManagerUrl().host());
        const QString requestToken = requested.data.section(u'/', -1);
        // Finding the extracted text among the simulator's tokens shows that nothing was cut off
        // or left attached to it.
        QVERIFY(accounts().requestTokens.contains(requestToken));

        // Not validated in the browser yet: an error without parameter errors.
        const Outcome early = run(m_services->createGetAccountCreationTokenFromRequestTokenRequest(requestToken.toStdString()));
        QCOMPARE(early.kind, u"error"_s);
        QCOMPARE(early.status, 404);
        QVERIFY(early.keys.isEmpty());

        // Opening the link validates the request token. The next call repeats the one that has
        // just failed with 404, so the visit is the only difference between the two.
        QCOMPARE(openInBrowser(requested.data), 200);
        const Outcome converted = run(m_services->createGetAccountCreationTokenFromRequestTokenRequest(requestToken.toStdString()));
        QCOMPARE(converted.kind, u"success"_s);
        QVERIFY(accounts().creationTokens.contains(converted.data));

        // The blanks at both ends would vanish if a step between here and the simulator trimmed
        // the password. The comparison with the stored password below would then fail.
        const QString password = u" blanks kept "_s;
        const Outcome created = run(m_services->createNewAccountUsingTokenRequest(
            "newuser", password.toStdString(), "SHA-256", converted.data.toStdString()));
        QCOMPARE(created.kind, u"success"_s);
        QCOMPARE(created.data, u"sip:newuser@%1"_s.arg(domain()));
        QVERIFY(accounts().accounts.contains(u"newuser"_s));
        QCOMPARE(accounts().accounts.value(u"newuser"_s).password, password);
        // Reads the JSON body as the simulator received it, to check the field names and values on
        // the wire and not just the outcome.
        const auto body = QJsonDocument::fromJson(m_sim.requestsTo(u"/accounts/api/accounts/with-account-creation-token"_s)
                                                      .last().body).object();
        QCOMPARE(body.value(u"algorithm"_s).toString(), u"SHA-256"_s);
        QCOMPARE(body.value(u"account_creation_token"_s).toString(), converted.data);
    }

    void refusedCreation_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<bool>("validToken");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("taken") << u"taken"_s << u"pw"_s << u"SHA-256"_s << true << QStringList{u"username"_s};
        // Both fields are bad at once: the name has a capital and a blank, and the password is
        // empty. One answer must report both keys separately.
        QTest::newRow("two fields") << u"Bad Name"_s << QString() << u"SHA-256"_s << true
                                    << QStringList{u"password"_s, u"username"_s};
        // With validToken false the token is never put into creationTokens, so the simulator
        // doesn't know it. Name, password and algorithm are the same as could pass, which leaves
        // the token as the one key.
        QTest::newRow("spent token") << u"fresh"_s << u"pw"_s << u"SHA-256"_s << false
                                     << QStringList{u"account_creation_token"_s};
        QTest::newRow("algorithm") << u"fresh"_s << u"pw"_s << u"SHA-1"_s << true << QStringList{u"algorithm"_s};
    }
    // Fault caught: parameter errors dropped, merged or reported under the wrong names.
    void refusedCreation() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, algorithm);
        QFETCH(bool, validToken);
        QFETCH(QStringList, keys);
        addUser(u"taken"_s, u"x"_s);
        // The token is made from the row's name, with blanks turned into dashes: the row "two
        // fields" uses "tok-two-fields".
        const QString token = u"tok-%1"_s.arg(QTest::currentDataTag()).replace(u' ', u'-');
        if (validToken)
            accounts().creationTokens.insert(token);
        const Outcome o = run(m_services->createNewAccountUsingTokenRequest(username.toStdString(), password.toStdString(),
                                                                            algorithm.toStdString(), token.toStdString()));
        QCOMPARE(o.kind, u"error"_s);
        // Status and message are the same for all rows, so only the keys tell one cause from
        // another.
        QCOMPARE(o.status, 422);
        QCOMPARE(o.message, u"The given data was invalid"_s);
        QCOMPARE(o.keys, keys);
        // The texts themselves are left open. They only have to be there for each key.
        for (const QString &value : std::as_const(o.values))
            QVERIFY(!value.isEmpty());
        // A refused creation must leave no account behind. "taken" is the exception because
        // addUser put it there above.
        QVERIFY(!accounts().accounts.contains(username) || username == u"taken"_s);
    }

    void credential_data() {
        QTest::addColumn<QString>("password"); // the credential's password (empty: none)
        QTest::addColumn<QString>("ha1");      // the credential's HA1 (empty: none)
        QTest::addColumn<bool>("accepted");
        const QString realmText = u"sip.sim.test"_s;
        // HA1 is the hash of user, realm and password joined by colons, here the lower-case hex
        // SHA-256 of "alice:sip.sim.test:secret". Qt computes it, so a mistake in the SDK's own
        // digest code can't cancel itself out.
        const QString ha1 = QString::fromLatin1(
            QCryptographicHash::hash(u"alice:%1:secret"_s.arg(realmText).toUtf8(), QCryptographicHash::Sha256).toHex());
        QTest::newRow("password") << u"secret"_s << QString() << true;
        QTest::newRow("ha1") << QString() << ha1 << true;
        // Differs from the right password in the case of one letter only.
        QTest::newRow("wrong password") << u"secreT"_s << QString() << false;
        QTest::newRow("none") << QString() << QString() << false;
    }
    // Fault caught: account requests sent without the account's proof, with a wrong digest, or
    // retried without end when the proof is refused.
    void credential() {
        QFETCH(QString, password);
        QFETCH(QString, ha1);
        QFETCH(bool, accepted);
        // The HA1 in the table was computed for this realm. If the simulator's domain changes,
        // this line fails first and names the cause, instead of the "ha1" row failing with a
        // puzzling 401.
        QCOMPARE(domain(), u"sip.sim.test"_s);
        addUser(u"alice"_s, u"secret"_s);
        // The row "none" adds no credential at all, which is a different case from a credential
        // with empty fields.
        if (!password.isEmpty() || !ha1.isEmpty()) {
            auto info = tavrel::Factory::get()->createAuthInfo("alice", "", password.toStdString(), ha1.toStdString(), "",
                                                               domain().toStdString());
            // An HA1 is tied to the hash that made it and can't be converted, so the credential
            // has to name the algorithm. With a plain password the hash can be worked out when the
            // server's challenge arrives.
            if (!ha1.isEmpty())
                info->setAlgorithm("SHA-256");
            m_core->addAuthInfo(info);
        }
        const Outcome sent = run(m_services->createSendEmailLinkingCodeByEmailRequest(address(u"alice"_s), "a@example.org"));
        QCOMPARE(sent.kind, accepted ? u"success"_s : u"error"_s);
        if (!accepted) {
            QCOMPARE(sent.status, 401);
            // Digest needs at most two requests: one that draws the challenge and one that answers
            // it. A third would mean that a refused proof is being retried.
            QVERIFY(m_sim.requestsTo(u"/accounts/api/accounts/me/email/request"_s).size() <= 2);
        } else {
            // The simulator has noted the address under alice, so the request was not just
            // answered but applied to the right account.
            QCOMPARE(accounts().accounts.value(u"alice"_s).pendingEmail, u"a@example.org"_s);
        }
    }

    // One flow for both kinds of link; the flag picks the phone or the email variant at each step.
    void linksWithTheCode_data() {
        QTest::addColumn<bool>("phone");
        QTest::newRow("phone") << true;
        QTest::newRow("email") << false;
    }
    // Fault caught: the code or the address sent to the wrong endpoint, or a wrong code taken.
    void linksWithTheCode() {
        QFETCH(bool, phone);
        addUser(u"bob"_s, u"pw"_s);
        m_core->addAuthInfo(tavrel::Factory::get()->createAuthInfo("bob", "", "pw", "", "", domain().toStdString()));
        const auto bob = address(u"bob"_s);
        const Outcome sent = run(phone ? m_services->createSendPhoneNumberLinkingCodeBySmsRequest(bob, "+33612345678")
                                       : m_services->createSendEmailLinkingCodeByEmailRequest(bob, "bob@example.org"));
        QCOMPARE(sent.kind, u"success"_s);
        // This is a copy taken after the sending, when the code exists. Reading it from the
        // simulator stands in for receiving the SMS or the email.
        const auto account = accounts().accounts.value(u"bob"_s);
        const QString code = phone ? account.phoneCode : account.emailCode;
        QVERIFY(!code.isEmpty());
        // Guarantees a code that differs from the real one: "000000" normally, "111111" if the
        // real code happens to be "000000".
        const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
        // The wrong code is tried before the right one, so the success below also shows that a
        // failed attempt doesn't use up the pending code.
        const Outcome refused = run(phone ? m_services->createLinkPhoneNumberToAccountUsingCodeRequest(bob, wrong.toStdString())
                                          : m_services->createLinkEmailToAccountUsingCodeRequest(bob, wrong.toStdString()));
        QCOMPARE(refused.kind, u"error"_s);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.message, u"The code is wrong"_s);
        QCOMPARE(refused.keys, QStringList{u"code"_s});
        const Outcome linked = run(phone ? m_services->createLinkPhoneNumberToAccountUsingCodeRequest(bob, code.toStdString())
                                         : m_services->createLinkEmailToAccountUsingCodeRequest(bob, code.toStdString()));
        QCOMPARE(linked.kind, u"success"_s);
        QCOMPARE(linked.type, int(phone ? AccountManagerServicesRequest::Type::LinkPhoneNumberUsingCode
                                        : AccountManagerServicesRequest::Type::LinkEmailUsingCode));
        // A fresh copy is needed, as the earlier one was taken before the link and would not show
        // it.
        const auto after = accounts().accounts.value(u"bob"_s);
        QCOMPARE(phone ? after.phone : after.email, phone ? u"+33612345678"_s : u"bob@example.org"_s);
    }

    // Fault caught: the SMS refusal of a manager that cannot send SMS not told apart.
    void smsUnavailable() {
        addUser(u"carol"_s, u"pw"_s);
        // The credential is right, so the refusal can't come from authentication.
        m_core->addAuthInfo(tavrel::Factory::get()->createAuthInfo("carol", "", "pw", "", "", domain().toStdString()));
        accounts().smsAvailable = false;
        const Outcome o = run(m_services->createSendPhoneNumberLinkingCodeBySmsRequest(address(u"carol"_s), "+33612345678"));
        QCOMPARE(o.kind, u"error"_s);
        QCOMPARE(o.status, 422);
        // A wrong code also gives 422, but with the key "code". Here the refusal concerns no
        // parameter, so the list of keys is empty.
        QVERIFY(o.keys.isEmpty());
    }

    // Fault caught: devices read in another order or with fields swapped; a deletion that
    // removes another device or reports an unknown one as deleted.
    void listsAndDeletesDevices() {
        addUser(u"dave"_s, u"pw"_s);
        // operator[] gives access to the stored account, whereas value() would return a copy and
        // the devices would be lost. The values differ in each field, so a swapped field or order
        // shows.
        accounts().accounts[u"dave"_s].devices = {{u"u-a"_s, u"Desk A"_s, u"Agent/1"_s, 1700000000},
                                                   {u"u/b"_s, u"Laptop B"_s, u"Agent/2"_s, 1700000100},
                                                   {u"u-c"_s, u"Phone C"_s, u"Agent/3"_s, 1700000200}};
        m_core->addAuthInfo(tavrel::Factory::get()->createAuthInfo("dave", "", "pw", "", "", domain().toStdString()));
        const auto dave = address(u"dave"_s);
        const Outcome listed = run(m_services->createGetDevicesListRequest(dave));
        QCOMPARE(listed.kind, u"devices"_s);
        QCOMPARE(listed.devices.size(), 3);
        // Each position is checked through a different getter, which covers the order of the list
        // and the mapping of the fields together.
        QCOMPARE(listed.devices.at(0)->getName(), "Desk A");
        QCOMPARE(listed.devices.at(1)->getUserAgent(), "Agent/2");
        QCOMPARE(listed.devices.at(2)->getLastUpdateTimestamp(), int64_t(1700000200));

        // An id with a slash stays one path segment.
        const Outcome deleted = run(m_services->createDeleteDeviceRequest(dave, listed.devices.at(1)));
        QCOMPARE(deleted.kind, u"success"_s);
        // The first and third device must remain, in their old order. If the slash in "u/b" split
        // the path, the simulator would be asked for some other resource.
        const auto left = accounts().accounts.value(u"dave"_s).devices;
        QCOMPARE(left.size(), 2);
        QCOMPARE(left.at(0).uuid, u"u-a"_s);
        QCOMPARE(left.at(1).uuid, u"u-c"_s);

        // The same device object is used again. It is still valid here, but the simulator no
        // longer has a device with its id.
        const Outcome again = run(m_services->createDeleteDeviceRequest(dave, listed.devices.at(1)));
        QCOMPARE(again.kind, u"error"_s);
        QCOMPARE(again.status, 404);
        QCOMPARE(again.message, u"Device not found"_s);
    }

    void refusedAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString();
        // A marker, not an address: refusedAddress replaces it with the simulator's real plain
        // HTTP address. The other rows are used as they stand.
        QTest::newRow("plain http") << u"PLAIN"_s;
        // Has the right scheme but no host to connect to.
        QTest::newRow("not a url") << u"https://"_s;
    }
    // Fault caught: a token or a credential sent in the clear or to no server at all.
    void refusedAddress() {
        QFETCH(QString, url);
        if (url == u"PLAIN"_s)
            url = m_sim.httpUrl().toString() + u"/accounts/api/"_s;
        m_core->getConfig()->setString("account_creator", "url", url.toStdString());
        const Outcome o = run(m_services->createGetAccountCreationRequestTokenRequest());
        QCOMPARE(o.kind, u"error"_s);
        // Status 0 means that there was no HTTP answer to take a status from.
        QCOMPARE(o.status, 0);
        // The log must be empty even for the plain address, which is the simulator's own. An error
        // reported after sending would therefore fail the test.
        QVERIFY(m_sim.requests().isEmpty());
    }

    // Fault caught: the account manager's certificate not verified.
    void untrustedCertificate() {
        const QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        // Removes the simulator's CA from the process-wide default, so its certificate no longer
        // chains to a trusted root.
        QSslConfiguration::setDefaultConfiguration(m_systemTls);
        // A services object of its own: no connection verified earlier can be reused.
        const Outcome o = run(m_core->createAccountManagerServices()->createGetAccountCreationRequestTokenRequest());
        // Restored before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the later tests without the CA.
        QSslConfiguration::setDefaultConfiguration(trusting);
        QCOMPARE(o.kind, u"error"_s);
        QCOMPARE(o.status, 0);
        // No token was created, so the connection ended before the simulator handled a request.
        QVERIFY(accounts().requestTokens.isEmpty());
    }

    // Fault caught: a request dropped before its answer still calls its listener (or crashes).
    void releasedRequestReportsNothing() {
        const QString path = u"/accounts/api/account-creation-request-tokens"_s;
        // Holds the answer back for 300 ms, which leaves time to release the request while it is
        // still pending.
        m_sim.script().delay("POST", path, 300);
        // Declared outside the block so that it outlives the request and can still record a late
        // callback.
        auto dropped = std::make_shared<Recorder>();
        {
            auto request = m_services->createGetAccountCreationRequestTokenRequest();
            request->addListener(dropped);
            request->submit();
            // Waits until the simulator has the request. Leaving the block earlier could release
            // it before it was sent, and no answer would then be under way.
            QTRY_VERIFY(!m_sim.requestsTo(path).isEmpty());
        }
        // Answered later than the dropped one would have been: by then its answer had its chance.
        m_sim.script().delay("POST", path, 600);
        QCOMPARE(run(m_services->createGetAccountCreationRequestTokenRequest()).kind, u"success"_s);
        QVERIFY(dropped->outcomes.isEmpty());
    }
};

// Supplies a main() with a QCoreApplication, which the timer and the network classes need, and no
// GUI. The class is declared in a .cpp file, so the moc output has to be included below.
QTEST_GUILESS_MAIN(TestAccountManagerServices)
#include "tst_AccountManagerServices.moc"
