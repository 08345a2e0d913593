// What an agent sees change once a call has ended, as the application wires it, over the real
// start-up job, SDK thread and simulated network, against the simulated platform over HTTPS:
// the statistics fetched again and showing the call, and the pre-dial card of the number asked
// again once the call's outcome reached the platform, so that a new callback replaces the old.
#include "app/App.h"
#include "core/agent/AgentStatsCore.h"
#include "core/agent/LineDetailsCore.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/OutcomeQueue.h"
#include "core/predial/PreDialCore.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RoleForTests.h"
#include "tests/support/TestPlatformOrigin.h"
#include "tool/predial/PreDialContext.h"

#include "sdk/Call.h"

#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimeZone>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:agent1@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
// The demo's customer with a callback scheduled.
const std::string Customer = "+12125550101";
} // namespace

class TestAppAfterCalls : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    sim::PlatformSim m_platform;
    // The data folder the environment named when the application object was made.
    QString m_dataWhenMade;

    // One answered call to the customer, ended by this side.
    void callAndHangUp() {
        const auto call = connectedCall(Customer);
        QVERIFY(call);
        QTRY_COMPARE(stateOf(call), tavrel::Call::State::StreamsRunning);
        // The card shows the number of the call that runs, with what the platform knows.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->preDial()->currentNumber(), QString::fromStdString(Customer), 20000);
        // What the platform knows of it, a late answer included.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->preDial()->callback().isEmpty(), 20000);
        inSdk([&] { call->terminate(); });
        QTRY_COMPARE(callsNb(), 0);
    }

private slots:
    void initTestCase() {
        m_dataWhenMade = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(makeProfile(u"ruruappaftercalls"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        m_platform.loadDemo();
        sim::PlatformSim::Options options;
        options.httpsPort = TestPlatformOrigin::port();
        QVERIFY2(m_platform.start(options), qPrintable(m_platform.errorString()));
        // Every platform client of the application trusts the simulator, as the real platform's
        // certificate is trusted by the system.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_platform.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QVERIFY(inSdk([&] { return m_core->getDefaultAccount() != nullptr; }));
        QVERIFY(RoleForTests::proveSession(m_platform.caCertificates(), u"agent1"_s,
                                           m_platform.world().findUser(u"agent1"_s)->password));
    }

    void cleanupTestCase() {
        QVERIFY(releaseApp(m_app));
    }

    // Fault: the strip kept the figures of the start of the day whatever calls were made; and
    // the card kept "Callback: Scheduled" at the old time after the agent scheduled a new one
    // (its context came from the cache filled before the call).
    void afterACall() {
        AgentStatsCore *stats = m_app->agentStats();
        PreDialCore *card = m_app->preDial();
        AfterCallOutcomeCore *form = m_app->afterCallOutcome();
        QVERIFY(stats && card && form);
        QTRY_COMPARE_WITH_TIMEOUT(stats->property("callsTodayText").toString(), u"12"_s, 20000);

        callAndHangUp();
        // The call's end makes the card ask for the number's context again (the call is an
        // attempt): the callback shows once that answer is in.
        QTRY_VERIFY_WITH_TIMEOUT(!card->callback().isEmpty(), 20000);
        const QString before = card->callback();
        // The call's end asks for the figures again; the platform counted the call.
        QTRY_COMPARE_WITH_TIMEOUT(stats->property("callsTodayText").toString(), u"13"_s, 20000);

        // A new callback, tomorrow 14:00 at the destination.
        QTRY_VERIFY_WITH_TIMEOUT(form->visible(), 20000);
        QVERIFY(form->select(2)); // "Call back later"
        form->setCallbackEnabled(true);
        QVERIFY(form->callbackEnabled());
        const QDate tomorrow = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/New_York")).date().addDays(1);
        form->setCallbackDate(tomorrow.toString(Qt::ISODate));
        form->setCallbackTime(u"14:00"_s);
        QSignalSpy delivered(m_app->outcomeQueue(), &OutcomeQueue::delivered);
        QVERIFY(delivered.isValid());
        QVERIFY2(form->save(), qPrintable(u"shown %1, can save %2: %3"_s.arg(form->visible()).arg(form->canSave()).arg(form->saveError())));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 1, 20000);

        const QDateTime at = QDateTime(tomorrow, QTime(14, 0), QTimeZone("America/New_York"));
        // 14:00 typed at the destination reads 14:00 there, in the zone the card names.
        QTRY_COMPARE_WITH_TIMEOUT(card->callback(), QLocale().toString(at, u"d MMM"_s) + u", 14:00 New York time"_s, 20000);
        QVERIFY(card->callback() != before);
        QCOMPARE(card->lastOutcome(), u"Call back later"_s);
        QCOMPARE(card->attemptsToday(), 1);
    }

    // The saved outcome and the line's caches lie in the profile the core opened, not in the
    // folder the environment named when the application object was made. Fault: there every
    // program of a test run kept one outcome queue, each encrypting it with its own profile's
    // key: each start moved the others' file aside and removed their writes under way.
    void filesInTheOpenedProfile() {
        const QDir profile(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QVERIFY(QDir::cleanPath(profile.path()) != QDir::cleanPath(m_dataWhenMade));
        const QString root = QDir::cleanPath(profile.path()) + u'/';
        const auto inProfile = [&](const QString &path) {
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
        };
        const QString queue = m_app->outcomeQueue()->filePath();
        QVERIFY2(inProfile(queue), qPrintable(queue));
        QVERIFY(QFileInfo(queue).isFile()); // the outcome saved after the call
        QVERIFY2(inProfile(m_app->agentStats()->cachePath()), qPrintable(m_app->agentStats()->cachePath()));
        QVERIFY2(inProfile(m_app->lineDetails()->cachePath()), qPrintable(m_app->lineDetails()->cachePath()));
        for (const QString &name : {u"outcomes"_s, u"agent-stats.json"_s, u"line-details.json"_s, u"voicemail-inbox"_s})
            QVERIFY2(!QFileInfo::exists(QDir(m_dataWhenMade).filePath(name)), qPrintable(name));
    }
};

int main(int argc, char *argv[]) {
    if (!TestPlatformOrigin::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestAppAfterCalls>(argc, argv);
}

#include "tst_AppAfterCalls.moc"
