// Account creation and linking through the account manager of the platform simulator,
// with the real core owner and a stand-in browser: the whole road by e-mail, a given token, the
// conversion retried until the browser validated the request token and bounded when it never
// does, refused fields, the SMS refusal, a validation page on a foreign or plain-http address
// never opened, handlers not stacked on repeated calls, and no typed password in the log.
#include "app/App.h"
#include "model/auth/AccountManager.h"
#include "sim/AccountManagerService.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppProgram.h"
#include "tests/support/BrowserStandIn.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// What the manager emitted, in order, recorded in the SDK thread.
struct Emitted {
    QStringList events;
};
} // namespace

class TestAccountManagerCreation : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_sim;
    BrowserStandIn m_browser;
    LogCapture *m_logs = nullptr;
    AccountManager *m_manager = nullptr;
    std::shared_ptr<Emitted> m_emitted;
    QStringList m_passwords;

    sim::AccountManagerService &accounts() { return m_sim.accountManager(); }
    QStringList events() {
        return inSdk([&] { return m_emitted->events; });
    }
    bool waitEvents(int count) {
        return QTest::qWaitFor([&] { return events().size() >= count; }, 60000);
    }
    void registerNew(const QString &user, const QString &password, AccountManager::RegisterType type,
                     const QString &address, const QString &token) {
        m_passwords << password;
        inSdk([&] { m_manager->registerNewAccount(user, password, type, address, token); });
    }
    void link(const QString &code, AccountManager::RegisterType type, const QString &sipAddress) {
        inSdk([&] { m_manager->linkNewAccountUsingCode(code, type, sipAddress); });
    }
    int conversions() {
        return int(m_sim.requestsTo(u"/accounts/api/account-creation-tokens/using-account-creation-request-token"_s).size());
    }
    QString sipAddress(const QString &user) { return u"sip:%1@%2"_s.arg(user, m_sim.world().sipDomain); }

private slots:
    void initTestCase() {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_browser.ca = m_sim.caCertificates();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        QVERIFY(startCoreModel(u"rurutestaccountcreation"_s, "[ui]\nrc_version=10\n"));
        inSdk([&] {
            m_core->getConfig()->setString("account_creator", "url", m_sim.accountManagerUrl().toString().toStdString());
        });
        QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "openUrl");
        QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "openUrl");
        m_logs = new LogCapture();
    }

    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"http"_s);
        for (const QString &password : std::as_const(m_passwords)) {
            if (password.trimmed().size() < 4)
                continue;
            for (const QString &line : m_logs->lines())
                QVERIFY2(!line.contains(password.trimmed()), qPrintable(line));
            QVERIFY2(!readFileBytes(tavrelrcPath()).contains(password.trimmed().toUtf8()), "password in the configuration");
        }
        delete m_logs;
        stopCoreModel();
        App::getInstance()->clean();
        m_sim.stop();
    }

    void init() {
        accounts().accounts.clear();
        accounts().smsAvailable = true;
        accounts().requestTokens.clear();
        accounts().creationTokens.clear();
        m_browser.follow = true;
        m_browser.opened.clear();
        m_sim.clearRequests();
        m_emitted = std::make_shared<Emitted>();
        inSdk([&] {
            m_manager = new AccountManager();
            m_manager->setTokenConversionRetry(20, 150);
            auto e = m_emitted;
            auto add = [e](const QString &event) { e->events << event; };
            connect(m_manager, &AccountManager::newAccountCreationSucceed, m_manager,
                    [add](const QString &sip, AccountManager::RegisterType type, const QString &address) {
                        add(u"created %1 %2 %3"_s.arg(sip).arg(int(type)).arg(address));
                    });
            connect(m_manager, &AccountManager::registerNewAccountFailed, m_manager,
                    [add](const QString &error) { add(u"failed "_s + error); });
            connect(m_manager, &AccountManager::tokenConversionSucceed, m_manager,
                    [add](const QString &token) { add(u"token "_s + token); });
            connect(m_manager, &AccountManager::errorInField, m_manager,
                    [add](const QString &field, const QString &error) { add(u"field %1 %2"_s.arg(field, error)); });
            connect(m_manager, &AccountManager::linkingNewAccountWithCodeSucceed, m_manager, [add] { add(u"linked"_s); });
            connect(m_manager, &AccountManager::linkingNewAccountWithCodeFailed, m_manager,
                    [add](const QString &error) { add(u"link failed "_s + error); });
            connect(m_manager, &AccountManager::phoneNumberValidationNotAvailable, m_manager, [add] { add(u"no sms"_s); });
        });
    }
    void cleanup() {
        inSdk([&] { delete m_manager; });
        m_manager = nullptr;
        waitSdkIdle();
    }

    // Fault caught: a step of the road skipped or fed the wrong value (token, address, type),
    // the password changed on the way, or a wrong code taken for a link.
    void wholeRoadByEmail() {
        const QString password = u" pass with blanks "_s;
        registerNew(u"newbie"_s, password, AccountManager::Email, u"newbie@example.org"_s, QString());
        QVERIFY(waitEvents(2));
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first().host(), m_sim.accountManagerUrl().host());
        const QStringList seen = events();
        QVERIFY2(seen.at(0).startsWith(u"token "_s), qPrintable(seen.join(u'|')));
        QCOMPARE(seen.at(1), u"created %1 1 newbie@example.org"_s.arg(sipAddress(u"newbie"_s)));
        QCOMPARE(accounts().accounts.value(u"newbie"_s).password, password);
        const QString code = accounts().accounts.value(u"newbie"_s).emailCode;
        QVERIFY(!code.isEmpty());

        link(code == u"000000"_s ? u"111111"_s : u"000000"_s, AccountManager::Email, sipAddress(u"newbie"_s));
        QVERIFY(waitEvents(3));
        QCOMPARE(events().at(2), u"link failed The code is wrong"_s);
        link(code, AccountManager::Email, sipAddress(u"newbie"_s));
        QVERIFY(waitEvents(4));
        QCOMPARE(events().at(3), u"linked"_s);
        QCOMPARE(accounts().accounts.value(u"newbie"_s).email, u"newbie@example.org"_s);
    }

    // Fault caught: the browser step run although a token was given, or the token not announced
    // before the account is asked for.
    void givenTokenSkipsTheBrowser() {
        accounts().creationTokens.insert(u"given-token"_s);
        registerNew(u"phoney"_s, u"pw-phoney"_s, AccountManager::PhoneNumber, u"+33612345678"_s, u"given-token"_s);
        QVERIFY(waitEvents(2));
        QCOMPARE(events(), (QStringList{u"token given-token"_s,
                                        u"created %1 0 +33612345678"_s.arg(sipAddress(u"phoney"_s))}));
        QVERIFY(m_browser.opened.isEmpty());
        QCOMPARE(accounts().accounts.value(u"phoney"_s).pendingPhone, u"+33612345678"_s);
    }

    // Fault caught: handlers stacked by a second call, so each later answer is reported twice.
    void repeatedCallsDoNotStackHandlers() {
        accounts().creationTokens.insert(u"t1"_s);
        accounts().creationTokens.insert(u"t2"_s);
        registerNew(u"first"_s, u"pw-first"_s, AccountManager::Email, u"a@example.org"_s, u"t1"_s);
        QVERIFY(waitEvents(2));
        registerNew(u"second"_s, u"pw-second"_s, AccountManager::Email, u"b@example.org"_s, u"t2"_s);
        QVERIFY(waitEvents(4));
        // A round trip more: a stacked handler would have added its copy by now.
        link(u"000000"_s, AccountManager::Email, sipAddress(u"second"_s));
        QVERIFY(waitEvents(5));
        const QStringList seen = events();
        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen.filter(u"created"_s).size(), 2);
        QVERIFY(seen.at(3).contains(u"b@example.org"_s));
    }

    // Fault caught: the conversion given up after the first refusal, or never retried.
    void conversionRetriedUntilValidated() {
        m_browser.follow = false;
        registerNew(u"patient"_s, u"pw-patient"_s, AccountManager::Email, u"p@example.org"_s, QString());
        QTRY_VERIFY_WITH_TIMEOUT(conversions() >= 3, 60000);
        QCOMPARE(accounts().requestTokens.size(), 1);
        accounts().requestTokens[accounts().requestTokens.keys().first()] = true; // the user validated it
        QVERIFY(waitEvents(2));
        QVERIFY(events().at(0).startsWith(u"token "_s));
        QVERIFY(events().at(1).startsWith(u"created "_s));
    }

    // Fault caught: a conversion polled for ever when the browser step is never done.
    void conversionRetriesAreBounded() {
        m_browser.follow = false;
        inSdk([&] { m_manager->setTokenConversionRetry(10, 3); });
        registerNew(u"never"_s, u"pw-never"_s, AccountManager::Email, u"n@example.org"_s, QString());
        QVERIFY(waitEvents(1));
        QCOMPARE(events(), QStringList{u"failed The request token is not validated yet"_s});
        QCOMPARE(conversions(), 3);
        waitSdkIdle();
        QCOMPARE(conversions(), 3);
    }

    // Fault caught: parameter errors folded into one failure, or reported with the field's own
    // text instead of the overall message.
    void refusedFieldsEachReported() {
        accounts().creationTokens.insert(u"t3"_s);
        registerNew(u"Bad Name"_s, QString(), AccountManager::Email, u"x@example.org"_s, u"t3"_s);
        QVERIFY(waitEvents(3));
        QCOMPARE(events(), (QStringList{u"token t3"_s, u"field password The given data was invalid"_s,
                                        u"field username The given data was invalid"_s}));
    }

    // Fault caught: the SMS refusal shown as a failed creation as well.
    void smsRefusalOnlyTold() {
        accounts().smsAvailable = false;
        accounts().creationTokens.insert(u"t4"_s);
        registerNew(u"nosms"_s, u"pw-nosms"_s, AccountManager::PhoneNumber, u"+33612345678"_s, u"t4"_s);
        QVERIFY(waitEvents(2));
        // The account exists; one more round trip shows nothing else follows.
        link(u"000000"_s, AccountManager::PhoneNumber, sipAddress(u"nosms"_s));
        QVERIFY(waitEvents(3));
        QCOMPARE(events(), (QStringList{u"token t4"_s, u"no sms"_s, u"link failed The code is wrong"_s}));
    }

    void foreignPageNeverOpened_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("plain http") << u"PLAIN"_s;
        QTest::newRow("other host") << u"https://evil.sim.test/validate/abc"_s;
        QTest::newRow("other port") << u"https://127.0.0.1:1/accounts/api/validate/abc"_s;
        QTest::newRow("not a url") << u"javascript:alert(1)"_s;
    }
    // Fault caught: an address the server sent opened in the browser without a check.
    void foreignPageNeverOpened() {
        QFETCH(QString, page);
        if (page == u"PLAIN"_s)
            page = m_sim.httpUrl().toString() + u"/accounts/api/account-creation-request-tokens/validate/abc"_s;
        m_sim.script().next("POST", u"/accounts/api/account-creation-request-tokens"_s,
                            sim::SimAnswer::json(201, {{u"token"_s, u"abc"_s}, {u"validation_url"_s, page}}));
        registerNew(u"lured"_s, u"pw-lured"_s, AccountManager::Email, u"l@example.org"_s, QString());
        QVERIFY(waitEvents(1));
        QVERIFY(events().first().startsWith(u"failed "_s));
        waitSdkIdle();
        QVERIFY(m_browser.opened.isEmpty());
        QCOMPARE(conversions(), 0);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAccountManagerCreation>(argc, argv);
}

#include "tst_AccountManagerCreation.moc"
