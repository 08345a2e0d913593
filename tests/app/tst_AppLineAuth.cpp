// The application object's line authentication over the real start-up job, SDK thread, keychain
// (private bus) and simulated registrar: the SDK's requests reach the flow through the port onto
// the SDK, the SIP stack's log feeds the challenge tracker, refused registrations are handled
// (the Forbidden grace on the test's own clock), a rotated secret makes the line register
// again, and a typed password the locked keychain refuses still serves the line for the run.
#include "app/App.h"
#include "app/AuthChallengeLogListener.h"
#include "app/SdkLineAuthPort.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "sdk/AuthInfo.h"
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "sdk/TestControl.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramFolders.h"
#include "tests/support/TestSupport.h"
#include "tool/crash/SentryScrub.h"

#include <QProcessEnvironment>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
const QString Domain = u"example.org"_s;
const std::string Realm = "rururarezov";
const QString Prompted = u"Received HttpDigest"_s;
using Answer = tavrel::SimulatedNetwork::Answer;
} // namespace

class TestAppLineAuth : public QObject, private CoreModelFixture {
    Q_OBJECT

    PrivateSessionBus &m_bus;
    QSharedPointer<App> m_app;
    int m_lines = 0;
    // The grace tasks the application handed to the test's clock, oldest first.
    QList<std::function<void()>> m_graceTasks;

    // A user of its own for each test row: the broker, the tracker and the core keep nothing of
    // an earlier row's line.
    QString nextUser() { return u"line%1"_s.arg(++m_lines); }

    std::shared_ptr<tavrel::Account> addLine(const QString &user, const tavrel::SimulatedNetwork::RegistrarScript &script) {
        return inSdk([&] {
            tavrel::TestControl::network(m_core)->setScript(user.toStdString(), script);
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:" + user.toStdString() + "@example.org"));
            params->setServerAddress(tavrel::Address::parse("sip:example.org;transport=tls"));
            params->enableRegister(true);
            auto account = m_core->createAccount(params);
            return m_core->addAccount(account) == 0 ? account : nullptr;
        });
    }
    void removeLine(const std::shared_ptr<tavrel::Account> &account) {
        inSdk([&] {
            m_core->removeAccount(account);
            m_core->clearAllAuthInfo();
        });
        waitSdkIdle();
    }
    tavrel::RegistrationState stateOf(const std::shared_ptr<tavrel::Account> &account) {
        return inSdk([&] { return account->getState(); });
    }
    static tavrel::SimulatedNetwork::RegistrarScript challenge(const std::string &password, bool repeatNonce) {
        tavrel::SimulatedNetwork::RegistrarScript script;
        script.answer = Answer::Challenge;
        script.realm = Realm;
        script.password = password;
        script.repeatNonce = repeatNonce;
        return script;
    }
    int registers(const QString &user) {
        return inSdk([&] {
            int count = 0;
            for (const auto &request : tavrel::TestControl::network(m_core)->registerRequests())
                if (request.header("To").find("sip:" + user.toStdString() + "@") != std::string::npos)
                    ++count;
            return count;
        });
    }
    static SecureKeyStore::Status storedStatus(const QString &user) {
        NativeSecureKeyStore keys(20000);
        return keys.read(lineSecretKeyId(user, Domain)).status;
    }
    // What the sign-in does for each secret it stored.
    void storeSecret(const QString &user, const QString &password) {
        NativeSecureKeyStore keys(20000);
        QCOMPARE(keys.write(lineSecretKeyId(user, Domain), passwordRecord(password)),
                 SecureKeyStore::WriteStatus::Written);
        inSdk([&] { m_app->lineSecretRotated(lineSecretKeyId(user, Domain)); });
    }
    bool canRefresh(const std::shared_ptr<tavrel::Account> &account) {
        return inSdk([&] { return m_app->canRefreshAccount(account); });
    }
    QQuickWindow *mainWindow() const { return qobject_cast<QQuickWindow *>(m_app->getMainWindow()); }
    QList<QObject *> dialogs() const {
        QList<QObject *> open;
        for (QObject *dialog : m_app->getMainWindow()->findChildren<QObject *>(u"authenticationDialog"_s))
            if (dialog->property("visible").toBool())
                open << dialog;
        return open;
    }
    static QQuickItem *part(QObject *dialog, const QString &name) { return dialog->findChild<QQuickItem *>(name); }
    static void click(QQuickItem *item) {
        QVERIFY(item);
        QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
    }
    // Key by key into the password field, as the keyboard delivers them to it.
    static void type(QObject *dialog, const QString &text) {
        QQuickItem *edit = part(dialog, u"passwordEdit"_s);
        QVERIFY(edit);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
            QCoreApplication::sendEvent(edit, &release);
        }
        QCOMPARE(edit->property("text").toString(), text);
    }
    // Asks for the password of the line as the flow does: in the GUI thread, over the data the
    // SDK asked about.
    void prompt(const QString &user, tavrel::AuthMethod method = tavrel::AuthMethod::HttpDigest) {
        const auto info = tavrel::AuthInfo::create(user.toStdString(), "", "", "", Realm, Domain.toStdString());
        m_app->promptReauthentication(m_core, info, method);
    }

    // What the network watch does when the network comes back.
    void refreshEligibleLines() {
        inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                if (m_app->canRefreshAccount(account))
                    account->refreshRegister();
        });
    }

public:
    explicit TestAppLineAuth(PrivateSessionBus &bus) : m_bus(bus) {}

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"rurulineauth"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        m_app->setForbiddenGraceScheduler([this](std::function<void()> expired) { m_graceTasks << expired; });
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        // The window stays hidden: nothing is drawn (the software scene graph keeps the textures
        // of a destroyed popup's images until exit), and the input goes to the items themselves.
        QVERIFY(mainWindow());
        mainWindow()->hide();
        tavrel::LoggingService::get()->setLogLevel(tavrel::LogLevel::Debug);
    }

    void cleanupTestCase() {
        QVERIFY(releaseApp(m_app));
    }

    void cleanup() {
        m_graceTasks.clear();
        waitSdkIdle();
        // A dialog a row left open would swallow the next row's request.
        for (QObject *dialog : dialogs())
            QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(dialogs().isEmpty());
    }

    // The request record: texts from the data, the secret flag from a password or else an HA1,
    // the digest flag from the method alone (also without data).
    void requestRecord_data() {
        QTest::addColumn<bool>("withData");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ha1");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("hasSecret");
        QTest::addColumn<bool>("digest");
        QTest::newRow("no data, digest") << false << QString() << QString() << 0 << false << true;
        QTest::newRow("no data, bearer") << false << QString() << QString() << 2 << false << false;
        QTest::newRow("password") << true << u"pw"_s << QString() << 0 << true << true;
        QTest::newRow("HA1 only") << true << QString() << u"0123abcd"_s << 0 << true << true;
        QTest::newRow("neither") << true << QString() << QString() << 0 << false << true;
        QTest::newRow("tls") << true << u"pw"_s << QString() << 1 << true << false;
    }
    void requestRecord() {
        QFETCH(bool, withData);
        QFETCH(QString, password);
        QFETCH(QString, ha1);
        QFETCH(int, method);
        QFETCH(bool, hasSecret);
        QFETCH(bool, digest);
        const auto info = withData ? tavrel::AuthInfo::create("Zoë", "", password.toStdString(), ha1.toStdString(),
                                                              "Réalm", "Example.org")
                                   : nullptr;
        const LineAuthRequest request = lineAuthRequest(info, tavrel::AuthMethod(method));
        QCOMPARE(request.username, withData ? u"Zoë"_s : QString());
        QCOMPARE(request.domain, withData ? u"Example.org"_s : QString());
        QCOMPARE(request.realm, withData ? u"Réalm"_s : QString());
        QCOMPARE(request.hasSecret, hasSecret);
        QCOMPARE(request.digest, digest);
    }

    // The account of a request: an account with data of its own only by that data (algorithms
    // aside, and the realm when the data has none), one without by its identity (exact case);
    // the first in the core's order wins.
    void accountOfRequest_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("realm");
        QTest::addColumn<int>("expected"); // index of the account, -1 none
        QTest::newRow("identity of the first of two") << u"twin"_s << u"example.org"_s << QString() << QString() << 0;
        QTest::newRow("user case differs") << u"Twin"_s << u"example.org"_s << QString() << QString() << -1;
        QTest::newRow("domain case differs") << u"twin"_s << u"Example.org"_s << QString() << QString() << -1;
        QTest::newRow("own data, other algorithms") << u"owner"_s << u"example.org"_s << u"s3cret"_s << QString() << 2;
        // Asked with the challenge's realm, as the SDK asks about a line whose secret is in the
        // keychain (a profile opened again): its data was stored without one.
        QTest::newRow("own data without realm, the challenge's realm")
            << u"owner"_s << u"example.org"_s << u"s3cret"_s << u"rururarezov"_s << 2;
        QTest::newRow("own data differs: identity does not count")
            << u"owner"_s << u"example.org"_s << u"other"_s << u"rururarezov"_s << -1;
        QTest::newRow("nobody") << u"stranger"_s << u"example.org"_s << QString() << QString() << -1;
    }
    void accountOfRequest() {
        QFETCH(QString, user);
        QFETCH(QString, domain);
        QFETCH(QString, password);
        QFETCH(QString, realm);
        QFETCH(int, expected);
        auto core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        QCOMPARE(core->start(), 0);
        std::vector<std::shared_ptr<tavrel::Account>> accounts;
        for (const char *name : {"twin", "twin", "owner"}) {
            auto params = core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse(std::string("sip:") + name + "@example.org"));
            params->setServerAddress(tavrel::Address::parse("sip:example.org"));
            params->enableRegister(false);
            accounts.push_back(core->createAccount(params));
            QCOMPARE(core->addAccount(accounts.back()), 0);
        }
        auto own = tavrel::AuthInfo::create("owner", "", "s3cret", "", "", "example.org");
        own->setAlgorithm("SHA-256");
        core->addAuthInfo(own);
        QVERIFY(accounts[2]->findAuthInfo());
        auto asked = tavrel::AuthInfo::create(user.toStdString(), "", password.toStdString(), "", realm.toStdString(),
                                              domain.toStdString());
        asked->setAlgorithm("MD5");
        const auto found = accountForAuthInfo(core, asked);
        QCOMPARE(found, expected < 0 ? nullptr : accounts[size_t(expected)]);
        QVERIFY(!accountForAuthInfo(nullptr, asked));
        QVERIFY(!accountForAuthInfo(core, nullptr));
        core->stop();
        core->iterate();
    }

    // The port installs the kind asked for and clears the other, masks the secret in crash
    // reports and hands the data to the core; without a core or data it does nothing.
    void portInstallsSecret_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("password") << int(LineSecretBroker::Kind::Password);
        QTest::newRow("HA1") << int(LineSecretBroker::Kind::Ha1);
    }
    void portInstallsSecret() {
        QFETCH(int, kind);
        const QString secret = u"  sec ret %1 "_s.arg(kind);
        auto core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        QCOMPARE(core->start(), 0);
        auto info = tavrel::AuthInfo::create("porter", "", "old-password", "old-ha1", "r", "example.org");
        int prompts = 0;
        SdkLineAuthPort port(core, info, [&prompts] { ++prompts; }, nullptr);
        QVERIFY(!port.callActive());
        port.installSecret(LineSecretBroker::Kind(kind), secret);
        const bool ha1 = kind == int(LineSecretBroker::Kind::Ha1);
        QCOMPARE(QString::fromStdString(info->getPassword()), ha1 ? QString() : secret);
        QCOMPARE(QString::fromStdString(info->getHa1()), ha1 ? secret : QString());
        const auto stored = core->findAuthInfo("r", "porter", "example.org");
        QVERIFY(stored);
        QCOMPARE(QString::fromStdString(ha1 ? stored->getHa1() : stored->getPassword()), secret);
        QVERIFY(SentryScrub::knownSecrets().contains(secret.trimmed().toUtf8()));
        port.refreshLineRegister(); // no account: nothing
        port.promptPassword();
        QCOMPARE(prompts, 1);

        SdkLineAuthPort empty(nullptr, nullptr, {}, nullptr);
        QVERIFY(!empty.callActive());
        empty.installSecret(LineSecretBroker::Kind::Password, secret);
        empty.promptPassword();
        core->stop();
        core->iterate();
    }

    // Only the SIP stack's own domain reaches the tracker, whatever the line holds.
    void logDomains_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("tracked");
        QTest::newRow("sip stack") << u"mirello"_s << true;
        QTest::newRow("other case") << u"Mirello"_s << false;
        QTest::newRow("longer") << u"mirello.tls"_s << false;
        QTest::newRow("sdk") << u"tavrel"_s << false;
    }
    void logDomains() {
        QFETCH(QString, domain);
        QFETCH(bool, tracked);
        const QString user = nextUser();
        const std::string challengeText = "SIP/2.0 401 Unauthorized\r\nFrom: <sip:" + user.toStdString() +
                                          "@example.org>;tag=1\r\nCSeq: 1 REGISTER\r\n"
                                          "WWW-Authenticate: Digest realm=\"logrealm\", nonce=\"n1\"\r\n\r\n";
        const bool pending = inSdk([&] {
            tavrel::TestControl::injectLog(domain.toStdString(), tavrel::LogLevel::Debug, challengeText);
            return m_app->authChallengeTracker().hasPendingRegistration(user, u"logrealm"_s);
        });
        QCOMPARE(pending, tracked);
        // A listener without tracker takes nothing.
        AuthChallengeLogListener idle(nullptr);
        idle.onLogMessageWritten(nullptr, "mirello", tavrel::LogLevel::Debug, challengeText);
    }

    // The registrar challenges; the flow serves the stored password through the SDK. A right
    // one registers; a wrong one is not served in an endless loop: the same nonce back wipes it
    // at once, fresh nonces run into the serve budget; the user is asked once.
    void challengedRegistration_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("repeatNonce");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("kept"); // SecureKeyStore::Status of the line's entry afterwards
        QTest::newRow("right password") << u"c0rrect horse"_s << false << true << 0 << int(SecureKeyStore::Ok);
        QTest::newRow("wrong, same nonce: wiped")
            << u"wr0ng horse"_s << true << false << 1 << int(SecureKeyStore::NotFound);
        QTest::newRow("wrong, fresh nonces: budget") << u"wr0ng horse"_s << false << false << 1 << -1;
        QTest::newRow("nothing stored") << QString() << false << false << 1 << int(SecureKeyStore::NotFound);
    }
    void challengedRegistration() {
        QFETCH(QString, stored);
        QFETCH(bool, repeatNonce);
        QFETCH(bool, registered);
        QFETCH(int, prompts);
        QFETCH(int, kept);
        const QString user = nextUser();
        if (!stored.isNull())
            storeSecret(user, stored);
        LogCapture logs;
        const auto account = addLine(user, challenge("c0rrect horse", repeatNonce));
        QVERIFY(account);
        const auto expected = registered ? tavrel::RegistrationState::Ok : tavrel::RegistrationState::Failed;
        QTRY_COMPARE(stateOf(account), expected);
        waitSdkIdle();
        QTRY_COMPARE(logs.count(QtInfoMsg, Prompted), prompts);
        // The loop has stopped: nothing more goes to the registrar.
        const int sent = registers(user);
        QVERIFY2(sent <= 4, qPrintable(QString::number(sent)));
        for (int i = 0; i < 5; ++i)
            waitSdkIdle();
        QCOMPARE(registers(user), sent);
        QCOMPARE(logs.count(QtInfoMsg, Prompted), prompts);
        if (kept >= 0)
            QCOMPARE(int(storedStatus(user)), kept);
        if (registered)
            QTRY_COMPARE(m_app->getLineKey(), App::identityKey(user, Domain));
        for (const QString &line : logs.lines())
            QVERIFY2(stored.isEmpty() || !line.contains(stored), qPrintable(line));
        removeLine(account);
    }

    // Forbidden: the secret stays for the grace period and goes at its end only when nothing
    // changed meanwhile; the grace runs on the test's clock.
    void forbiddenGrace_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("wiped");
        QTest::newRow("nothing changed") << QString() << true;
        QTest::newRow("registered meanwhile") << u"register"_s << false;
        QTest::newRow("new secret meanwhile") << u"rotate"_s << false;
        QTest::newRow("account removed") << u"remove"_s << false;
        QTest::newRow("call active") << u"call"_s << false;
    }
    void forbiddenGrace() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, wiped);
        const QString user = nextUser();
        storeSecret(user, u"s3cret"_s);
        tavrel::SimulatedNetwork::RegistrarScript refuse;
        refuse.answer = Answer::Forbidden;
        const auto account = addLine(user, refuse);
        QVERIFY(account);
        QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Failed);
        QTRY_COMPARE(m_graceTasks.size(), 1);
        // Within the grace period the secret stays.
        QCOMPARE(storedStatus(user), SecureKeyStore::Ok);
        std::shared_ptr<tavrel::Call> call;
        if (meanwhile == u"register") {
            inSdk([&] {
                tavrel::TestControl::network(m_core)->setScript(user.toStdString(), challenge("s3cret", false));
                account->refreshRegister();
            });
            QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Ok);
        } else if (meanwhile == u"rotate") {
            storeSecret(user, u"n3w secret"_s);
        } else if (meanwhile == u"remove") {
            inSdk([&] { m_core->removeAccount(account); });
        } else if (meanwhile == u"call") {
            call = connectedCall("callee");
            QVERIFY(call);
        }
        m_graceTasks.takeFirst()();
        waitSdkIdle();
        QCOMPARE(storedStatus(user), wiped ? SecureKeyStore::NotFound : SecureKeyStore::Ok);
        QCOMPARE(canRefresh(account), !wiped);
        if (call) {
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE(callsNb(), 0);
        }
        removeLine(account);
    }

    // A line whose secret the server refused is not refreshed until the sign-in stores a new
    // one; then the network watch's refresh registers it with that secret and the line is bound.
    void rotatedSecretRegisters() {
        const QString user = nextUser();
        storeSecret(user, u"0ld secret"_s);
        tavrel::SimulatedNetwork::RegistrarScript refuse;
        refuse.answer = Answer::Forbidden;
        const auto account = addLine(user, refuse);
        QVERIFY(account);
        QTRY_COMPARE(m_graceTasks.size(), 1);
        m_graceTasks.takeFirst()();
        waitSdkIdle();
        QCOMPARE(storedStatus(user), SecureKeyStore::NotFound);
        QVERIFY(!canRefresh(account));

        inSdk([&] { tavrel::TestControl::network(m_core)->setScript(user.toStdString(), challenge("n3w secret", false)); });
        m_app->detectRole(u"somebody"_s, u"else.org"_s);
        storeSecret(user, u"n3w secret"_s);
        QVERIFY(canRefresh(account));
        // The rotation alone binds the line's features to it.
        QTRY_COMPARE(m_app->getLineKey(), App::identityKey(user, Domain));
        LogCapture logs;
        refreshEligibleLines();
        QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Ok);
        waitSdkIdle();
        QCOMPARE(logs.count(QtInfoMsg, Prompted), 0);
        removeLine(account);
    }

    // Nothing stored: the user is asked once; the password typed into the main window's dialog
    // is installed as typed (blanks kept), stored as the line's secret and the line registers
    // with it. The password reaches no log line.
    void typedPasswordRegisters() {
        const QString user = nextUser();
        const QString typed = u" typ3d pass "_s;
        LogCapture logs;
        const auto account = addLine(user, challenge(typed.toStdString(), false));
        QVERIFY(account);
        QTRY_COMPARE(dialogs().size(), 1);
        QObject *dialog = dialogs().first();
        QCOMPARE(dialog->property("identity").toString(), user);
        QCOMPARE(dialog->property("domain").toString(), Domain);
        QCOMPARE(logs.count(QtInfoMsg, Prompted), 1);
        QCOMPARE(logs.count(QtDebugMsg, u"Showing authentication dialog"_s), 1);
        QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Failed);
        QPointer<QObject> callback = dialog->property("callback").value<QObject *>();
        QVERIFY(callback);
        type(dialog, typed);
        click(part(dialog, u"connectButton"_s));
        QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Ok);
        NativeSecureKeyStore keys(20000);
        const auto stored = keys.read(lineSecretKeyId(user, Domain));
        QCOMPARE(stored.status, SecureKeyStore::Ok);
        QCOMPARE(stored.bytes, passwordRecord(typed));
        QVERIFY(SentryScrub::knownSecrets().contains(typed.trimmed().toUtf8()));
        // The dialog and its callback object are gone, and the field was cleared.
        QTRY_VERIFY(dialogs().isEmpty());
        QTRY_VERIFY(!callback);
        QVERIFY(!mainWindow()->property("authenticationPopupOpened").toBool());
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(typed.trimmed()), qPrintable(line));
        removeLine(account);
    }

    // The keychain refuses the typed password (its collection is locked and no unlock prompt
    // can be shown on the test's bus): the failure is logged, not taken for a stored secret;
    // the password still goes to the SDK and the line registers with it for this run; nothing
    // is written in the clear in its place, and the password reaches no log line.
    void typedPasswordKeychainRefused() {
        const QString user = nextUser();
        const QString typed = u"l0cked 0ut pass"_s;
        LogCapture logs;
        const auto account = addLine(user, challenge(typed.toStdString(), false));
        QVERIFY(account);
        QTRY_COMPARE(dialogs().size(), 1);
        QObject *dialog = dialogs().first();
        QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Failed);
        QPointer<QObject> callback = dialog->property("callback").value<QObject *>();
        QVERIFY(callback);

        QVERIFY(m_bus.lockKeyring());
        // Later tests need the keyring back, whatever happens here.
        auto unlock = qScopeGuard([this] { QVERIFY(m_bus.unlockKeyring()); });
        // The refusal is real: the keychain itself turns a write away.
        QVERIFY(NativeSecureKeyStore(20000).write(u"line-secret/probe@example.org"_s, "pw:probe") !=
                SecureKeyStore::WriteStatus::Written);

        type(dialog, typed);
        click(part(dialog, u"connectButton"_s));
        QTRY_COMPARE(logs.count(QtWarningMsg, u"typed line password was not stored in the keychain"_s), 1);
        QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Ok);
        const auto installed = inSdk([&] {
            const auto info = m_core->findAuthInfo(Realm, user.toStdString(), Domain.toStdString());
            return info ? QString::fromStdString(info->getPassword()) : QString();
        });
        QCOMPARE(installed, typed);
        QVERIFY(SentryScrub::knownSecrets().contains(typed.toUtf8()));
        // The line counts as served with a password of this run: nothing keeps it from refreshing.
        QVERIFY(canRefresh(account));
        QTRY_VERIFY(dialogs().isEmpty());
        QTRY_VERIFY(!callback);

        unlock.dismiss();
        QVERIFY(m_bus.unlockKeyring());
        // Unlocked, the keychain takes a write again: it was the lock that turned it away.
        NativeSecureKeyStore keys(20000);
        QCOMPARE(keys.write(u"line-secret/probe@example.org"_s, "pw:probe"), SecureKeyStore::WriteStatus::Written);
        QCOMPARE(keys.remove(u"line-secret/probe@example.org"_s), SecureKeyStore::Ok);
        // Nothing was stored after all: no entry under the line's key, and no copy of the
        // password in any file of the profile, home or cache.
        QCOMPARE(storedStatus(user), SecureKeyStore::NotFound);
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : {u"HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s,
                                        u"XDG_STATE_HOME"_s}) {
            const QString folder = env.value(variable);
            if (!folder.isEmpty())
                QCOMPARE(filesContaining(folder, typed.toUtf8()), QStringList());
        }
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(typed), qPrintable(line));
        removeLine(account);
    }

    // Cancel, an empty field and an empty answer hand nothing to the line: the registration stays
    // refused and the keychain empty; the callback object goes with the dialog.
    void nothingHandedOver_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << u"cancel"_s;
        QTest::newRow("empty field") << u"empty"_s;
        QTest::newRow("empty answer") << u"empty answer"_s;
    }
    void nothingHandedOver() {
        QFETCH(QString, how);
        const QString user = nextUser();
        LogCapture logs;
        const auto account = addLine(user, challenge("whatever", false));
        QVERIFY(account);
        QTRY_COMPARE(dialogs().size(), 1);
        QTRY_COMPARE(stateOf(account), tavrel::RegistrationState::Failed);
        QObject *dialog = dialogs().first();
        QPointer<QObject> callback = dialog->property("callback").value<QObject *>();
        const int sent = registers(user);
        if (how == u"cancel") {
            type(dialog, u"not sent"_s);
            click(part(dialog, u"cancelButton"_s));
        } else if (how == u"empty") {
            click(part(dialog, u"connectButton"_s));
            // The dialog stays and says why.
            QTRY_COMPARE(part(dialog, u"passwordItem"_s)->property("errorMessage").toString(),
                         u"Please enter a password"_s);
            QCOMPARE(dialogs().size(), 1);
            QMetaObject::invokeMethod(dialog, "close");
        } else {
            QVERIFY(QMetaObject::invokeMethod(callback, "cb", Q_ARG(QVariant, QVariant(QString()))));
            waitSdkIdle();
            QCOMPARE(logs.count(QtDebugMsg, u"ERROR : empty password"_s), 1);
            QMetaObject::invokeMethod(dialog, "close");
        }
        QTRY_VERIFY(dialogs().isEmpty());
        QTRY_VERIFY(!callback);
        waitSdkIdle();
        QCOMPARE(registers(user), sent);
        QCOMPARE(stateOf(account), tavrel::RegistrationState::Failed);
        QCOMPARE(storedStatus(user), SecureKeyStore::NotFound);
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(u"not sent"_s), qPrintable(line));
        removeLine(account);
    }

    // The main window shows one dialog at a time and none over the sign-in page; a request
    // that is not HTTP digest shows nothing; requests made before there is a main window wait
    // for it and run in order.
    void dialogDropRules() {
        LogCapture logs;
        prompt(u"first"_s);
        QTRY_COMPARE(dialogs().size(), 1);
        prompt(u"second"_s);
        QCOMPARE(dialogs().size(), 1);
        QCOMPARE(dialogs().first()->property("identity").toString(), u"first"_s);
        QMetaObject::invokeMethod(dialogs().first(), "close");
        QTRY_VERIFY(dialogs().isEmpty());
        // Closed: the next request opens a new dialog.
        prompt(u"third"_s);
        QTRY_COMPARE(dialogs().size(), 1);
        QCOMPARE(dialogs().first()->property("identity").toString(), u"third"_s);
        QMetaObject::invokeMethod(dialogs().first(), "close");
        QTRY_VERIFY(dialogs().isEmpty());

        prompt(u"bearer"_s, tavrel::AuthMethod::Bearer);
        QCoreApplication::processEvents();
        QVERIFY(dialogs().isEmpty());
        QCOMPARE(logs.count(QtInfoMsg, Prompted), 3);

        QVERIFY(QMetaObject::invokeMethod(mainWindow(), "showPage", Q_ARG(QString, u"loginPage"_s)));
        prompt(u"signing in"_s);
        QCoreApplication::processEvents();
        QVERIFY(dialogs().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(mainWindow(), "showPage", Q_ARG(QString, u"mainPage"_s)));

        QPointer<QObject> window = m_app->getMainWindow();
        m_app->setMainWindow(nullptr);
        prompt(u"early one"_s);
        prompt(u"early two"_s);
        QCOMPARE(logs.count(QtInfoMsg, Prompted), 4);
        m_app->setMainWindow(window);
        QCOMPARE(logs.count(QtInfoMsg, Prompted), 6);
        QTRY_COMPARE(dialogs().size(), 1);
        QCOMPARE(dialogs().first()->property("identity").toString(), u"early one"_s);
        QMetaObject::invokeMethod(dialogs().first(), "close");
        QTRY_VERIFY(dialogs().isEmpty());
        // The waiting requests ran once: a later main window change asks nothing.
        emit m_app->mainWindowChanged();
        QCOMPARE(logs.count(QtInfoMsg, Prompted), 6);
    }

    // Only a line key with a user name and a domain binds the line (the user name is all before
    // the last "@"); any key reaches the broker.
    void rotatedKeyForms_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("boundUser"); // null: nothing bound
        QTest::addColumn<QString>("boundDomain");
        QTest::newRow("line key") << u"line-secret/Bob@Example.org"_s << u"Bob"_s << u"Example.org"_s;
        QTest::newRow("two @") << u"line-secret/a@b@example.org"_s << u"a@b"_s << u"example.org"_s;
        QTest::newRow("no user") << u"line-secret/@example.org"_s << QString() << QString();
        QTest::newRow("no domain") << u"line-secret/bob@"_s << QString() << QString();
        QTest::newRow("no @") << u"line-secret/bob"_s << QString() << QString();
        QTest::newRow("other prefix case") << u"Line-secret/bob@example.org"_s << QString() << QString();
        QTest::newRow("other key") << u"portal-refresh-token"_s << QString() << QString();
    }
    void rotatedKeyForms() {
        QFETCH(QString, key);
        QFETCH(QString, boundUser);
        QFETCH(QString, boundDomain);
        m_app->detectRole(u"before"_s, u"example.org"_s);
        const QString before = m_app->getLineKey();
        inSdk([&] {
            NativeSecureKeyStore keys(20000);
            m_app->lineSecretBroker().onRegistrationForbidden(key, keys);
        });
        QVERIFY(!inSdk([&] { return m_app->lineSecretBroker().canRefreshLine(key); }));
        inSdk([&] { m_app->lineSecretRotated(key); });
        QVERIFY(inSdk([&] { return m_app->lineSecretBroker().canRefreshLine(key); }));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_app->getLineKey(), boundUser.isNull() ? before : App::identityKey(boundUser, boundDomain));
    }
};

// As runWithAppOnPrivateBus, with the bus handed to the test: one test locks its keyring.
int main(int argc, char *argv[]) {
    ProgramFolders folders;
    if (!folders.make())
        return 1;
    PrivateSessionBus bus;
    if (!bus.start() || !bus.startKeyring())
        return 1;
    bus.exportAddress();
    int result = 1;
    {
        App app(argc, argv);
        TestAppLineAuth test(bus);
        result = QTest::qExec(&test, argc, argv);
    }
    bus.stop();
    return result;
}

#include "tst_AppLineAuth.moc"
