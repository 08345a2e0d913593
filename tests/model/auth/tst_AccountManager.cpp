// Sign-in to an edge with the real core owner, the simulated registrar and the real keychain:
// refused input and edges change nothing, a good line is registered, made the default and its
// secret stored, a refused line is rolled back at once, the older accounts go only on
// success, and no password reaches the log or the configuration.
#include "app/App.h"
#include "model/auth/AccountManager.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/edge/EdgeTlsPinning.h"
#include "model/setting/SettingsModel.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/accessibility/Announcer.h"
#include "tool/paths/Paths.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kPin = QString::fromLatin1(QByteArray(32, '\x33').toBase64());
const QString Wrong = u"Username or password is wrong."_s;
const QString Retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);

Edge edge() {
    Edge e;
    e.code = u"eu1"_s;
    e.name = u"Madrid A"_s;
    e.host = u"edge-eu1.invalid"_s;
    e.port = 5061;
    e.pins = {kPin};
    return e;
}

// One outcome of an attempt, recorded in the SDK thread.
struct Outcome {
    int state = -1;
    int reason = -1;
    QString text;
    QStringList lines; // "user ok failure"
};
} // namespace

class TestAccountManager : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::shared_ptr<SettingsModel> m_settings;
    QString m_domain;
    LogCapture *m_logs = nullptr;
    QStringList m_passwords; // every password a test typed

    // Runs one attempt in the SDK thread; the manager lives until the test ends it.
    struct Run {
        AccountManager *manager = nullptr;
        std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
        bool started = false;
        QString error;
    };
    Run start(const QList<AccountManager::LineCredentials> &lines, const Edge &e = edge()) {
        Run run;
        for (const auto &line : lines)
            m_passwords << line.secret;
        inSdk([&] {
            run.manager = new AccountManager();
            auto outcome = run.outcome;
            connect(run.manager, &AccountManager::registrationStateChanged, run.manager,
                    [outcome](tavrel::RegistrationState s, tavrel::Reason r, const QString &t) {
                        outcome->state = int(s);
                        outcome->reason = int(r);
                        outcome->text = t;
                    });
            connect(run.manager, &AccountManager::lineRegistrationResult, run.manager,
                    [outcome](const QString &user, bool ok, SignInFailure f) {
                        outcome->lines << u"%1 %2 %3"_s.arg(user).arg(ok).arg(int(f));
                    });
            run.started = lines.size() == 1
                              ? run.manager->loginToEdge(lines.first().username, lines.first().secret, e, &run.error)
                              : run.manager->login(lines, e, &run.error);
        });
        return run;
    }
    int outcomeState(const Run &run) {
        return inSdk([&] { return run.outcome->state; });
    }
    void finish(Run &run) {
        inSdk([&] { delete run.manager; });
        run.manager = nullptr;
    }
    QStringList identities() {
        return inSdk([&] {
            QStringList list;
            for (const auto &account : m_core->getAccountList())
                list << QString::fromStdString(account->getParams()->getIdentityAddress()->asStringUriOnly());
            return list;
        });
    }
    QString defaultIdentity() {
        return inSdk([&] {
            const auto account = m_core->getDefaultAccount();
            return account ? QString::fromStdString(account->getParams()->getIdentityAddress()->asStringUriOnly()) : QString();
        });
    }
    void script(const std::string &user, tavrel::SimulatedNetwork::Answer answer) {
        inSdk([&] {
            tavrel::SimulatedNetwork::RegistrarScript s;
            s.answer = answer;
            tavrel::TestControl::network(m_core)->setScript(user, s);
        });
    }
    // Leaves only the one pre-existing account of the profile.
    void resetAccounts() {
        inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                m_core->removeAccount(account);
            m_core->clearAllAuthInfo();
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Factory::get()->createAddress("sip:older@" + m_domain.toStdString()));
            params->enableRegister(false);
            auto account = m_core->createAccount(params);
            m_core->addAccount(account);
            m_core->setDefaultAccount(account);
        });
        QTRY_COMPARE(identities(), QStringList{u"sip:older@"_s + m_domain});
    }
    SecureKeyStore::ReadResult readSecret(const QString &user) {
        return inSdk([&] { return NativeSecureKeyStore().read(lineSecretKeyId(user, m_domain)); });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurutestaccountmanager"_s, "[ui]\nrc_version=10\n",
                               [this] { m_settings = SettingsModel::create(); }));
        m_domain = inSdk([&] { return m_settings->getDefaultDomain(); });
        QVERIFY(!m_domain.isEmpty());
        m_logs = new LogCapture();
    }

    void init() { resetAccounts(); }
    void cleanup() { waitSdkIdle(); }

    // After every road: no typed password in any log line, log file or in the configuration file.
    void cleanupTestCase() {
        const QByteArray config = readFileBytes(tavrelrcPath());
        for (const QString &password : std::as_const(m_passwords)) {
            const QString core = password.trimmed();
            if (core.size() < 4)
                continue;
            for (const QString &line : m_logs->lines())
                QVERIFY2(!line.contains(core), qPrintable(line));
            QVERIFY2(!config.contains(core.toUtf8()), "password in the configuration");
            const QStringList files = filesContaining(Paths::getLogsDirPath(), core.toUtf8());
            QVERIFY2(files.isEmpty(), qPrintable(files.join(u", "_s)));
        }
        delete m_logs;
        m_settings.reset();
        stopCoreModel();
        App::getInstance()->clean();
    }

    // Refused before anything is made: no account, no pin state touched.
    void refused_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank user") << u"  "_s << u"secret-1"_s << u"edge-eu1.invalid"_s << 5061 << QStringList{kPin} << Wrong;
        QTest::newRow("blank password") << u"ana"_s << u"   "_s << u"edge-eu1.invalid"_s << 5061 << QStringList{kPin} << Wrong;
        QTest::newRow("no host") << u"ana"_s << u"secret-1"_s << QString() << 5061 << QStringList{kPin} << Retrying;
        QTest::newRow("port zero") << u"ana"_s << u"secret-1"_s << u"edge-eu1.invalid"_s << 0 << QStringList{kPin} << Retrying;
        QTest::newRow("placeholder pin") << u"ana"_s << u"secret-1"_s << u"edge-eu1.invalid"_s << 5061 << QStringList{u"-"_s}
                                         << Retrying;
    }
    void refused() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QStringList, pins);
        QFETCH(QString, error);
        inSdk([] { EdgeTlsPinning::setExpectedPeer(u"before.invalid"_s, 5061, {kPin}); });
        Edge e = edge();
        e.host = host;
        e.port = quint16(port);
        e.pins = pins;
        Run run = start({{user, password}}, e);
        QVERIFY(!run.started);
        QCOMPARE(run.error, error);
        QCOMPARE(inSdk([] { return EdgeTlsPinning::expectedPeer().host; }), u"before.invalid"_s);
        QCOMPARE(identities(), QStringList{u"sip:older@"_s + m_domain});
        finish(run);
    }

    // One good line: registered, the default, its secret stored as typed (blanks at its ends
    // included) under the trimmed name, the older account retired.
    void oneLineOk() {
        // The application hears of the stored secret by its key (called in the SDK thread).
        auto rotated = std::make_shared<QStringList>();
        inSdk([rotated] { AccountManager::setLineSecretRotatedHandler([rotated](const QString &key) { *rotated << key; }); });
        const QString password = u" pw with blanks "_s;
        Run run = start({{u"  ana "_s, password}});
        QVERIFY2(run.started, qPrintable(run.error));
        QTRY_COMPARE(outcomeState(run), int(tavrel::RegistrationState::Ok));
        QCOMPARE(inSdk([&] { return run.outcome->text; }), QString());
        QCOMPARE(identities(), QStringList{u"sip:ana@"_s + m_domain});
        QCOMPARE(defaultIdentity(), u"sip:ana@"_s + m_domain);
        const auto stored = readSecret(u"ana"_s);
        QCOMPARE(stored.status, SecureKeyStore::Ok);
        QCOMPARE(stored.bytes, QByteArray("pw:") + password.toUtf8());
        QCOMPARE(inSdk([rotated] { return *rotated; }), QStringList{lineSecretKeyId(u"ana"_s, m_domain)});
        inSdk([] { AccountManager::setLineSecretRotatedHandler({}); });
        const auto server = inSdk([&] {
            return QString::fromStdString(m_core->getDefaultAccount()->getParams()->getServerAddress()->asStringUriOnly());
        });
        QVERIFY2(server.contains(u"edge-eu1.invalid:5061"_s) && server.contains(u"transport=tls"_s), qPrintable(server));
        QCOMPARE(inSdk([] { return EdgeTlsPinning::expectedPeer().host; }), u"edge-eu1.invalid"_s);
        finish(run);
    }

    // A sign-in does not depend on the name of a temporary file: the profile's storage refuses to
    // read a plain file whose name looks like a database's, and one in about 2,700 of Qt's
    // random temporary names does (".db" right after the program's name).
    void signInWhateverTheTemporaryNames() {
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(name + u".db"_s);
        Run run = start({{u"ana"_s, u"secret-ana"_s}});
        QCoreApplication::setApplicationName(name);
        QVERIFY2(run.started, qPrintable(run.error));
        QTRY_COMPARE(outcomeState(run), int(tavrel::RegistrationState::Ok));
        finish(run);
    }

    // Two lines, one refused: the refused line goes at once, the good one carries the attempt.
    void oneRefusedOneOk() {
        script("bad", tavrel::SimulatedNetwork::Answer::Forbidden);
        Run run = start({{u"bad"_s, u"secret-bad"_s}, {u"good"_s, u"secret-good"_s}});
        QVERIFY2(run.started, qPrintable(run.error));
        QTRY_COMPARE(outcomeState(run), int(tavrel::RegistrationState::Ok));
        QTRY_COMPARE(identities(), QStringList{u"sip:good@"_s + m_domain});
        QCOMPARE(defaultIdentity(), u"sip:good@"_s + m_domain);
        const QStringList lines = inSdk([&] { return run.outcome->lines; });
        QVERIFY(lines.contains(u"bad 0 0"_s));  // Credentials
        QVERIFY(lines.contains(u"good 1 1"_s));
        QCOMPARE(readSecret(u"bad"_s).status, SecureKeyStore::NotFound);
        QCOMPARE(readSecret(u"good"_s).status, SecureKeyStore::Ok);
        finish(run);
    }

    // Every line refused: the refusal text, the attempt's accounts gone, the older one kept.
    void allRefused() {
        script("bad", tavrel::SimulatedNetwork::Answer::Forbidden);
        script("worse", tavrel::SimulatedNetwork::Answer::Forbidden);
        QSignalSpy announced(AccountManager::announcer(), &Announcer::announced);
        QVERIFY(announced.isValid());
        Run run = start({{u"bad"_s, u"secret-bad"_s}, {u"worse"_s, u"secret-worse"_s}});
        QVERIFY(run.started);
        QTRY_COMPARE(outcomeState(run), int(tavrel::RegistrationState::Failed));
        QCOMPARE(inSdk([&] { return run.outcome->reason; }), int(tavrel::Reason::Forbidden));
        QCOMPARE(inSdk([&] { return run.outcome->text; }), Wrong);
        // The failure is told to assistive technology too, politely, once.
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced.first().at(1).toString(), Wrong);
        QCOMPARE(announced.first().at(2).value<Announcer::Politeness>(), Announcer::Polite);
        QTRY_COMPARE(identities(), QStringList{u"sip:older@"_s + m_domain});
        QCOMPARE(readSecret(u"worse"_s).status, SecureKeyStore::NotFound);
        finish(run);
    }

    // A wrong password as registrars refuse it: 403, or the REGISTER carrying the answer is
    // challenged again (fresh nonce or the same one). Each reads as wrong credentials, never as a
    // network fault; the right password on the next attempt registers.
    void wrongPassword_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("challengeCode");
        QTest::addColumn<bool>("repeatNonce");
        QTest::newRow("challenged again") << int(tavrel::SimulatedNetwork::Answer::Challenge) << 401 << false;
        QTest::newRow("same nonce again") << int(tavrel::SimulatedNetwork::Answer::Challenge) << 401 << true;
        QTest::newRow("proxy challenge again") << int(tavrel::SimulatedNetwork::Answer::Challenge) << 407 << false;
        QTest::newRow("forbidden") << int(tavrel::SimulatedNetwork::Answer::Forbidden) << 401 << false;
    }
    void wrongPassword() {
        QFETCH(int, answer);
        QFETCH(int, challengeCode);
        QFETCH(bool, repeatNonce);
        const QString user = u"wrongpw%1"_s.arg(QTest::currentDataTag()).remove(u' ');
        inSdk([&] {
            tavrel::SimulatedNetwork::RegistrarScript s;
            s.answer = tavrel::SimulatedNetwork::Answer(answer);
            s.challengeCode = challengeCode;
            s.repeatNonce = repeatNonce;
            s.password = "right-secret-4711";
            tavrel::TestControl::network(m_core)->setScript(user.toStdString(), s);
        });
        Run run = start({{user, u"wrong-secret-4711"_s}});
        QVERIFY2(run.started, qPrintable(run.error));
        QTRY_COMPARE_WITH_TIMEOUT(outcomeState(run), int(tavrel::RegistrationState::Failed), 20000);
        QCOMPARE(inSdk([&] { return run.outcome->text; }), Wrong);
        QCOMPARE(inSdk([&] { return run.outcome->reason; }), int(tavrel::Reason::Forbidden));
        QCOMPARE(inSdk([&] { return run.outcome->lines; }), QStringList{user + u" 0 0"_s}); // Credentials
        QTRY_COMPARE(identities(), QStringList{u"sip:older@"_s + m_domain});
        QCOMPARE(readSecret(user).status, SecureKeyStore::NotFound);
        finish(run);
        if (answer == int(tavrel::SimulatedNetwork::Answer::Forbidden))
            return;

        Run again = start({{user, u"right-secret-4711"_s}});
        QVERIFY2(again.started, qPrintable(again.error));
        QTRY_COMPARE_WITH_TIMEOUT(outcomeState(again), int(tavrel::RegistrationState::Ok), 20000);
        QCOMPARE(defaultIdentity(), u"sip:"_s + user + u"@"_s + m_domain);
        finish(again);
    }

    // The core refuses to add an account: nothing of the attempt stays, the retrying text.
    void addAccountRefused() {
        inSdk([&] { tavrel::TestControl::failNextAddAccount(m_core); });
        Run run = start({{u"one"_s, u"secret-one"_s}, {u"two"_s, u"secret-two"_s}});
        QVERIFY(!run.started);
        QCOMPARE(run.error, Retrying);
        QTRY_COMPARE(identities(), QStringList{u"sip:older@"_s + m_domain});
        const int credentials = inSdk([&] {
            int n = 0;
            for (const auto &info : m_core->getAuthInfoList())
                n += info->getUsername() == "one" || info->getUsername() == "two";
            return n;
        });
        QCOMPARE(credentials, 0);
        finish(run);
    }

    // Signing in again on the same manager abandons the first attempt without a result.
    void restartAbandons() {
        script("slow", tavrel::SimulatedNetwork::Answer::NoAnswer);
        Run run = start({{u"slow"_s, u"secret-slow"_s}});
        QVERIFY(run.started);
        QTRY_VERIFY(identities().contains(u"sip:slow@"_s + m_domain));
        QString error;
        bool again = false;
        m_passwords << u"secret-next"_s;
        inSdk([&] { again = run.manager->loginToEdge(u"next"_s, u"secret-next"_s, edge(), &error); });
        QVERIFY2(again, qPrintable(error));
        QTRY_COMPARE(outcomeState(run), int(tavrel::RegistrationState::Ok));
        QTRY_VERIFY(!identities().contains(u"sip:slow@"_s + m_domain));
        QCOMPARE(defaultIdentity(), u"sip:next@"_s + m_domain);
        finish(run);
    }

    // --- Direct login -------------------------------------------------------------------------

    // Only allowed on an empty profile when it does not replace the accounts.
    void directRefusedWithAccounts() {
        QString error;
        bool started = true;
        inSdk([&] {
            AccountManager manager;
            started = manager.login(u"dan"_s, u"secret-dan"_s, QString(), QString(), tavrel::TransportType::Tls, &error,
                                    QString(), QString(), QString(), false);
        });
        QVERIFY(!started);
        QCOMPARE(error, Retrying);
        QCOMPARE(identities(), QStringList{u"sip:older@"_s + m_domain});
    }

    // A direct login on an empty profile: the user part without its scheme, the password as
    // typed, TLS whatever transport was asked; Ok makes it the default, a refusal removes it.
    void direct_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("refused");
        QTest::newRow("registered") << u"sip:dan"_s << false;
        QTest::newRow("refused") << u"eve"_s << true;
    }
    void direct() {
        QFETCH(QString, user);
        QFETCH(bool, refused);
        inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                m_core->removeAccount(account);
        });
        QTRY_VERIFY(identities().isEmpty());
        const QString name = user.startsWith(u"sip:"_s) ? user.mid(4) : user;
        if (refused)
            script(name.toStdString(), tavrel::SimulatedNetwork::Answer::Forbidden);
        const QString password = u" direct pw "_s;
        m_passwords << password;
        auto outcome = std::make_shared<Outcome>();
        QString error;
        bool started = false;
        AccountManager *manager = nullptr;
        inSdk([&] {
            manager = new AccountManager();
            connect(manager, &AccountManager::registrationStateChanged, manager,
                    [outcome](tavrel::RegistrationState st, tavrel::Reason r, const QString &t) {
                        if (st == tavrel::RegistrationState::Ok || st == tavrel::RegistrationState::Failed) {
                            outcome->state = int(st);
                            outcome->reason = int(r);
                            outcome->text = t;
                        }
                    });
            started = manager->login(user, password, u"Dan D"_s, QString(), tavrel::TransportType::Udp, &error,
                                     QString(), QString(), QString(), false);
        });
        QVERIFY2(started, qPrintable(error));
        const int expected = int(refused ? tavrel::RegistrationState::Failed : tavrel::RegistrationState::Ok);
        QTRY_COMPARE(inSdk([&] { return outcome->state; }), expected);
        if (refused) {
            QCOMPARE(inSdk([&] { return outcome->text; }), Wrong);
            QTRY_VERIFY(identities().isEmpty());
        } else {
            QCOMPARE(defaultIdentity(), u"sip:dan@"_s + m_domain);
            const auto [server, secret] = inSdk([&] {
                const auto params = m_core->getDefaultAccount()->getParams();
                const auto info = m_core->findAuthInfo("", "dan", m_domain.toStdString());
                return std::make_pair(QString::fromStdString(params->getServerAddress()->asStringUriOnly()),
                                      info ? QString::fromStdString(info->getPassword()) : QString());
            });
            QVERIFY2(server.contains(u"transport=tls"_s), qPrintable(server));
            QCOMPARE(secret, password);
        }
        inSdk([&] { delete manager; });
    }

    // Replacing the accounts needs a registrar reached over TLS that the account matches.
    void directReplaceNeedsTlsRegistrar() {
        QString error;
        bool started = true;
        const QString warning = u"Committed account parameters do not match the selected edge."_s;
        const int before = m_logs->count(QtWarningMsg, warning);
        inSdk([&] {
            AccountManager manager;
            started = manager.login(u"fay"_s, u"secret-fay"_s, QString(), QString(), tavrel::TransportType::Tls, &error,
                                    u"sip:registrar.invalid:5061"_s, QString(), QString(), true);
        });
        QVERIFY(!started);
        QCOMPARE(error, Retrying);
        // Seen once without the warning (refused on another road, not known which): the log's
        // last lines say which.
        QVERIFY2(m_logs->count(QtWarningMsg, warning) == before + 1,
                 qPrintable(m_logs->lines().mid(std::max<qsizetype>(0, m_logs->lines().size() - 15)).join(u'\n')));
        QCOMPARE(identities(), QStringList{u"sip:older@"_s + m_domain});
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAccountManager>(argc, argv);
}

#include "tst_AccountManager.moc"
