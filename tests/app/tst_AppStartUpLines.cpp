// The lines of a profile opened again (after a crash, a restart), their secrets in the keychain,
// over the real start-up job, SDK thread and keychain (private bus) and the simulated registrar:
// challenged before the application's answers to the SDK are wired (at the start, then again as
// the line moves to another edge), each line registers once they are, with nothing asked.
#include "app/App.h"
#include "app/AppGuiApplicationPort.h"
#include "core/account/AccountList.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "sdk/TestControl.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The number of challenges each line meets before the wiring.
const QList<std::pair<QString, int>> Lines{{u"once"_s, 1}, {u"twice"_s, 2}, {u"thrice"_s, 3}};
const QString Domain = u"example.org"_s;
const std::string Password = "c0rrect horse";
const QString Prompted = u"Received HttpDigest"_s;

QByteArray profile() {
    QByteArray rc = "[sip]\ndefault_proxy=0\n";
    for (qsizetype i = 0; i < Lines.size(); ++i)
        rc += u"[proxy_%1]\nreg_identity=sip:%2@%3\nreg_proxy=sip:%3;transport=tls\nreg_sendregister=1\n"_s
                  .arg(i)
                  .arg(Lines.at(i).first, Domain)
                  .toUtf8();
    return rc + "[ui]\nrc_version=10\n";
}
} // namespace

class TestAppStartUpLines : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;

    std::shared_ptr<tavrel::Account> account(const QString &user) {
        return inSdk([&]() -> std::shared_ptr<tavrel::Account> {
            for (const auto &line : m_core->getAccountList())
                if (line->getParams()->getIdentityAddress()->getUsername() == user.toStdString())
                    return line;
            return nullptr;
        });
    }
    tavrel::RegistrationState stateOf(const std::shared_ptr<tavrel::Account> &line) {
        return inSdk([&] { return line->getState(); });
    }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"rurustartuplines"_s, profile()));
        // What the sign-in of an earlier run left: each line's secret in the keychain only.
        NativeSecureKeyStore keys(20000);
        for (const auto &[user, challenges] : Lines)
            QCOMPARE(keys.write(lineSecretKeyId(user, Domain), passwordRecord(QString::fromStdString(Password))),
                     SecureKeyStore::WriteStatus::Written);
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
    }

    void cleanupTestCase() { QVERIFY(releaseApp(m_app)); }

    // The core runs and its lines have registered before the application wires its answers (as
    // a start whose window takes longer to make than the core to start); then the registrar
    // challenges them, once, twice or three times, and nobody answers: each line is refused.
    // Wired, every line registers with its stored secret and no password is asked for.
    void challengedBeforeTheWiring() {
        LogCapture logs;
        m_app->initCore();
        m_model = CoreModel::getInstance();
        QVERIFY(m_model);
        m_core = inSdk([&] { return m_model->getCore(); });
        QVERIFY(m_core);
        QList<std::shared_ptr<tavrel::Account>> lines;
        for (const auto &[user, challenges] : Lines) {
            lines << account(user);
            QVERIFY2(lines.last(), qPrintable(user));
            QTRY_COMPARE(stateOf(lines.last()), tavrel::RegistrationState::Ok);
        }
        tavrel::SimulatedNetwork::RegistrarScript script;
        script.answer = tavrel::SimulatedNetwork::Answer::Challenge;
        script.realm = "rururarezov";
        script.password = Password;
        for (qsizetype i = 0; i < Lines.size(); ++i) {
            inSdk([&] { tavrel::TestControl::network(m_core)->setScript(Lines.at(i).first.toStdString(), script); });
            for (int n = 0; n < Lines.at(i).second; ++n) {
                inSdk([&] { lines.at(i)->refreshRegister(); });
                QTRY_COMPARE(stateOf(lines.at(i)), tavrel::RegistrationState::Failed);
                QCOMPARE(inSdk([&] { return lines.at(i)->getError(); }), tavrel::Reason::Unauthorized);
            }
        }

        // The window's bindings hear of the core's start before the application's own set-up
        // does, and ask for the account list then (as this connection, made first, does): a
        // list made while the core runs loads the lines once, not again at the set-up.
        AppGuiApplicationPort port(*m_app);
        QSharedPointer<AccountList> accounts;
        int accountLoads = 0;
        QObject watch; // its connections end with this function, however it returns
        const auto ask = [&] {
            if (accounts || !m_app->getCoreStarted())
                return;
            accounts = port.getOrCreateAccountList();
            connect(accounts.data(), &QAbstractItemModel::modelReset, &watch, [&accountLoads] { ++accountLoads; });
        };
        connect(m_app.data(), &App::coreStartedChanged, &watch, ask);
        m_app->setSelf(m_app);
        ask();
        for (qsizetype i = 0; i < Lines.size(); ++i)
            QTRY_VERIFY2_WITH_TIMEOUT(stateOf(lines.at(i)) == tavrel::RegistrationState::Ok,
                                      qPrintable(Lines.at(i).first), 30000);
        // A password dialog would wait for the main window: asked once it is there, never here.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        waitSdkIdle();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(logs.count(QtInfoMsg, Prompted), 0);
        QCOMPARE(logs.count(QtInfoMsg, u"a line refused before the credentials were wired registers again"_s),
                 int(Lines.size()));
        QVERIFY(accounts);
        QTRY_COMPARE_WITH_TIMEOUT(accountLoads, 1, 30000);
        // A second load would be asked of the SDK thread and answered in a turn of this loop.
        for (int round = 0; round < 2; ++round) {
            waitSdkIdle();
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(accountLoads, 1);
        QCOMPARE(accounts->rowCount(), int(Lines.size()));
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppStartUpLines>(argc, argv);
}

#include "tst_AppStartUpLines.moc"
