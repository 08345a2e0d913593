// The application object moves an account's presence between online and away with its windows'
// activity, over the real start-up job, SDK thread and simulated network: a request for online
// when a window is active again, for away when none is active and visible, and never a change
// of any other presence.
#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "model/account/AccountModel.h"
#include "model/core/CoreModel.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"

#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
using Presence = TavrelEnums::Presence;
} // namespace

class TestAppAccountActivity : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    QSharedPointer<AccountCore> m_account;
    // A window of another program's stand-in: activating it takes the activity from ours.
    std::unique_ptr<QWindow> m_other;

    // The presence the SDK side reports for the account, as it would after a publish.
    void reportPresence(Presence presence) {
        const std::shared_ptr<AccountModel> model = m_account->getModel();
        inSdk([&] { emit model->presenceChanged(presence, false); });
        QTRY_COMPARE(int(m_account->getPresence()), int(presence));
    }
    static bool activate(QWindow *window) {
        window->show();
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"ruruaccountactivity"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        QTRY_VERIFY(m_app->getAccountList() && m_app->getAccountList()->getDefaultAccountCore());
        m_account = m_app->getAccountList()->getDefaultAccountCore();
        m_other = std::make_unique<QWindow>();
        m_other->resize(50, 50);
    }

    // What a row asked of the SDK thread is done there, its log lines written, before the next
    // row: Qt Test's message handler names the row, and a line from another thread while it
    // moves to the next one read its name half changed (a crash in a clean clone's run).
    void cleanup() { waitSdkIdle(); }

    void cleanupTestCase() {
        m_other.reset();
        m_account.clear();
        m_app->closeCallsWindow();
        waitSdkIdle();
        stopCoreModel();
        m_app->clean();
        m_app.clear();
    }

    void presence_data() {
        QTest::addColumn<int>("active");  // 0 none of ours, 1 the main window, 2 the calls window
        QTest::addColumn<int>("presence");
        QTest::addColumn<int>("requested");  // -1: no request
        QTest::newRow("main active, away") << 1 << int(Presence::Away) << int(Presence::Online);
        QTest::newRow("calls window active, away") << 2 << int(Presence::Away) << int(Presence::Online);
        QTest::newRow("main active, online") << 1 << int(Presence::Online) << -1;
        QTest::newRow("calls window active, online") << 2 << int(Presence::Online) << -1;
        QTest::newRow("none active, online") << 0 << int(Presence::Online) << int(Presence::Away);
        QTest::newRow("none active, away") << 0 << int(Presence::Away) << -1;
        QTest::newRow("none active, busy") << 0 << int(Presence::Busy) << -1;
        QTest::newRow("none active, do not disturb") << 0 << int(Presence::DoNotDisturb) << -1;
        QTest::newRow("main active, offline") << 1 << int(Presence::Offline) << -1;
    }
    void presence() {
        QFETCH(int, active);
        QFETCH(int, presence);
        QFETCH(int, requested);
        auto *main = qobject_cast<QWindow *>(m_app->getMainWindow());
        QVERIFY(main);
        if (active == 1)
            QVERIFY(activate(main));
        if (active == 2) {
            auto *calls = qobject_cast<QWindow *>(m_app->getOrCreateCallsWindow());
            QVERIFY(calls);
            QVERIFY(activate(calls));
        }
        if (active == 0)
            QVERIFY(activate(m_other.get()));
        reportPresence(Presence(presence));
        QSignalSpy requests(m_account.get(), &AccountCore::lSetPresence);
        QVERIFY(requests.isValid());
        m_app->handleAccountActivity(m_account);
        if (requested < 0) {
            QCOMPARE(requests.count(), 0);
            return;
        }
        QCOMPARE(requests.count(), 1);
        QCOMPARE(int(requests.first().at(0).value<Presence>()), requested);
        QCOMPARE(requests.first().at(1).toBool(), false);  // not user-initiated
        QCOMPARE(requests.first().at(2).toBool(), false);  // no reset to automatic
    }

    // A line gone before its activity is handled (a null handle) asks no line for a presence,
    // though the window state (none of ours active, the line online) would.
    void nullAccount() {
        QVERIFY(activate(m_other.get()));
        reportPresence(Presence::Online);
        QSignalSpy requests(m_account.get(), &AccountCore::lSetPresence);
        QVERIFY(requests.isValid());
        m_app->handleAccountActivity({});
        QCOMPARE(requests.count(), 0);
        // The same window state with the line itself does ask.
        m_app->handleAccountActivity(m_account);
        QCOMPARE(requests.count(), 1);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppAccountActivity>(argc, argv);
}

#include "tst_AppAccountActivity.moc"
