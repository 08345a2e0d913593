// The self-updater in a demo world of its own, as a user meets it: Settings > Updates > "Check
// now" fetches the simulator's signed manifest (the demo program trusts the simulator's key, as
// the tests do), finds the newer release, downloads and verifies its package and offers it in
// the banner; "Install now" starts the restart countdown; "Restart now" hands the package to the
// installer, which the demo refuses, and the program says so and goes on running. The banner
// comes, goes and counts down without moving the controls of the calls tab, and an offer that
// meets a call unasked promises no install.
#include "JobSteps.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The demo world's beta release, the channel a 0.x build follows.
const QString Offered = u"0.3.0-beta.1"_s;
} // namespace

class TestUpdateJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    QString banner() { return m_world.text(u"updateBanner/updateBannerText"_s); }
    bool bannerShown() { return m_world.shown(u"updateBanner"_s); }
    QStringList bannerButtons() {
        QStringList shown;
        for (const QString &name : {u"updateRestartNow"_s, u"updateNotNow"_s, u"updateInstallNow"_s, u"updateTonight"_s,
                                    u"updateLater"_s, u"updateDownload"_s})
            if (m_world.shown(u"updateBanner/"_s + name))
                shown << name;
        return shown;
    }
    // Where the controls an agent reaches for lie on the calls tab: the search field, the
    // dialer's field, its "0" key and its Call button.
    QList<QRectF> controlsAt() {
        QList<QRectF> at;
        for (const QString &name : {u"magicSearchBar"_s, u"dialerNumberInput"_s, u"embeddedNumericPad/numericPadKey0"_s,
                                    u"dialerCallButton"_s})
            at << m_world.rect(name);
        return at;
    }
    static QString describe(const QList<QRectF> &rects) {
        QStringList parts;
        for (const QRectF &r : rects)
            parts << u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        return parts.join(u"; "_s);
    }
    // Settings > Updates > "Check now" until the status reads `status`, then back to the calls tab.
    void checkNowFromSettings(const QString &status) {
        QVERIFY(m_world.click(u"mainOptionsButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"settingsButton"_s); }, 10000));
        QVERIFY(m_world.click(u"settingsButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"settingsFamily3"_s); }, 20000));
        QVERIFY(m_world.click(u"settingsFamily3"_s));
        QVERIFY2(eventually([&] { return m_world.enabled(u"updateAboutCard/updateCheckNow"_s); }, 60000),
                 qPrintable(m_world.text(u"updateAboutCard/updateStatusText"_s)));
        QVERIFY(eventually([&] { return m_world.click(u"updateAboutCard/updateCheckNow"_s); }, 60000));
        QVERIFY2(eventually([&] { return m_world.text(u"updateAboutCard/updateStatusText"_s) == status; }, 120000),
                 qPrintable(m_world.text(u"updateAboutCard/updateStatusText"_s)));
        QVERIFY(m_world.click(u"settingsPageBackButton"_s));
        QVERIFY(eventually([&] { return !m_world.shown(u"updateAboutCard"_s) && m_world.shown(u"dialerCallButton"_s); }, 20000));
    }

private slots:
    void initTestCase() {
        m_world.setUpdates(true);
        m_steps.startSignedIn(u"agent1"_s);
    }
    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }
    void cleanup() {
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << m_world.diagnostics();
            qWarning().noquote() << u"--- main\n"_s + m_world.screenText(u"main"_s);
        }
    }

    // The banner comes, goes and counts down while the agent reaches for the search field and
    // the dial pad: none of them moves (a click meant for Call never lands on the "0" key).
    void bannerMovesNoControl() {
        // The program's own check at start offers the release.
        QVERIFY2(eventually([&] { return m_world.shown(u"updateBanner/updateLater"_s); }, 180000), qPrintable(banner()));
        const QList<QRectF> at = controlsAt();
        for (const QRectF &r : at)
            QVERIFY2(!r.isEmpty(), qPrintable(describe(at)));
        const auto unmoved = [&](const char *when) {
            const QList<QRectF> now = controlsAt();
            QVERIFY2(now == at, qPrintable(u"%1: %2, was %3"_s.arg(QLatin1String(when), describe(now), describe(at))));
        };
        QVERIFY(m_world.render(u"main"_s, u"update-banner-over-calls"_s));

        // Later: the banner goes, the page stays.
        QVERIFY(m_world.click(u"updateBanner/updateLater"_s));
        QVERIFY(eventually([&] { return !bannerShown(); }, 20000));
        unmoved("gone");
        QVERIFY(m_world.render(u"main"_s, u"update-banner-gone"_s));

        // The offer comes back from a check: the page stays.
        checkNowFromSettings(u"Version %1 is ready."_s.arg(Offered));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return banner() == u"RururarEzov %1 is ready to install."_s.arg(Offered); }, 20000),
                 qPrintable(banner()));
        unmoved("back");

        // Install now: the text changes every second and the buttons change; the page stays.
        QVERIFY(m_world.click(u"updateBanner/updateInstallNow"_s));
        QStringList seen;
        QVERIFY2(eventually([&] {
                     const QString text = banner();
                     if (text.contains(u"Restarting to update in"_s) && !seen.contains(text)) {
                         seen << text;
                         unmoved("counting down");
                     }
                     return seen.size() >= 3 || QTest::currentTestFailed();
                 }, 30000),
                 qPrintable(seen.join(u'\n')));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(bannerButtons(), (QStringList{u"updateRestartNow"_s, u"updateNotNow"_s}));
        QVERIFY(m_world.render(u"main"_s, u"update-banner-countdown-over-calls"_s));
        QVERIFY(m_world.click(u"updateBanner/updateNotNow"_s));
        QVERIFY(eventually([&] { return !bannerShown(); }, 20000));
        unmoved("stopped");
    }

    void checkOfferCountdownHandOverRefused() {
        const qint64 pid = m_world.pidOf(u"rururarezov"_s);
        QVERIFY(pid > 0);
        QVERIFY(m_world.click(u"mainOptionsButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"settingsButton"_s); }, 10000));
        QVERIFY(m_world.click(u"settingsButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"settingsFamily3"_s); }, 20000));
        QVERIFY(m_world.click(u"settingsFamily3"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"updateAboutCard/updateCheckNow"_s); }, 20000),
                 qPrintable(m_world.screenText(u"main"_s)));
        // Updates are on in the demo: "Check now" can be pressed, and it finds the release.
        QVERIFY2(eventually([&] { return m_world.enabled(u"updateAboutCard/updateCheckNow"_s); }, 60000),
                 qPrintable(m_world.text(u"updateAboutCard/updateStatusText"_s)));
        // The program's own check at start may still hold the button: pressed once it takes it.
        QVERIFY(eventually([&] { return m_world.click(u"updateAboutCard/updateCheckNow"_s); }, 60000));
        QVERIFY2(eventually([&] {
                     return m_world.text(u"updateAboutCard/updateStatusText"_s) == u"Version %1 is ready."_s.arg(Offered);
                 }, 120000),
                 qPrintable(m_world.text(u"updateAboutCard/updateStatusText"_s)));
        const QString requests = m_world.log(u"sim-requests.log"_s);
        QVERIFY2(requests.contains(u"GET /phone/beta/latest.json"_s), qPrintable(requests.right(2000)));
        QVERIFY2(requests.contains(u"GET /phone/packages/rururarezov-beta-%1.pkg"_s.arg(Offered)), qPrintable(requests.right(2000)));
        QVERIFY(m_world.text(u"updateAboutCard/updateLastCheck"_s).startsWith(u"Last checked: "_s));
        QVERIFY(m_world.render(u"main"_s, u"update-offered-settings"_s));

        // The offer, with its three choices, in the banner over the main page.
        QVERIFY(m_world.click(u"settingsPageBackButton"_s));
        QVERIFY(eventually([&] { return !m_world.shown(u"updateAboutCard"_s); }, 20000));
        QVERIFY2(eventually([&] { return banner() == u"RururarEzov %1 is ready to install."_s.arg(Offered); }, 20000),
                 qPrintable(banner()));
        for (const QString &choice : {u"updateInstallNow"_s, u"updateTonight"_s, u"updateLater"_s})
            QVERIFY2(m_world.shown(u"updateBanner/"_s + choice), qPrintable(choice));
        QVERIFY(m_world.render(u"main"_s, u"update-offered-banner"_s));

        // Install now: the restart is announced and counted down.
        QVERIFY(m_world.click(u"updateBanner/updateInstallNow"_s));
        const QRegularExpression counting(u"^RururarEzov %1 is ready\\. Restarting to update in (\\d+) s\\.$"_s.arg(
            QRegularExpression::escape(Offered)));
        int first = -1;
        QVERIFY2(eventually([&] {
                     const auto m = counting.match(banner());
                     first = m.hasMatch() ? m.captured(1).toInt() : -1;
                     return first > 0;
                 }, 20000),
                 qPrintable(banner()));
        QVERIFY(m_world.shown(u"updateBanner/updateRestartNow"_s));
        QVERIFY(m_world.shown(u"updateBanner/updateNotNow"_s));
        QVERIFY(m_world.render(u"main"_s, u"update-countdown"_s));
        QVERIFY2(eventually([&] {
                     const auto m = counting.match(banner());
                     return m.hasMatch() && m.captured(1).toInt() < first;
                 }, 20000),
                 qPrintable(banner()));

        // Restart now: the verified package goes to the installer, which the demo refuses; the
        // program keeps running and says why, with a retry.
        QVERIFY(m_world.click(u"updateBanner/updateRestartNow"_s));
        const QString refused =
            u"Could not start the installer: the demo installs nothing (version %1 was verified and ready to hand over)"_s.arg(Offered);
        QVERIFY2(eventually([&] { return banner() == refused; }, 30000), qPrintable(banner()));
        QCOMPARE(m_world.text(u"updateBanner/updateRestartNow"_s), u"Retry"_s);
        QVERIFY(m_world.render(u"main"_s, u"update-hand-over-refused"_s));
        QCOMPARE(m_world.pidOf(u"rururarezov"_s), pid);
        QVERIFY(m_world.shown(u"dialerNumberInput"_s));
    }

    // An offer that reaches a call without the agent's press waits for the call's end only to be
    // offered: nothing says it will install, and the end of the call brings the three choices
    // with nothing counting down. Once the agent chose Install now, a call puts the install
    // after it, and the banner says so.
    void offerDuringACallWaitsForTheAgentsChoice() {
        const qint64 pid = m_world.pidOf(u"rururarezov"_s);
        const QString unasked = u"RururarEzov %1 is ready. You can install it after your call."_s.arg(Offered);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        // A check during the call (a check, not a choice) finds the release ready to install.
        checkNowFromSettings(u"Version %1 is ready. You can install it after the call."_s.arg(Offered));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return banner() == unasked; }, 20000), qPrintable(banner()));
        QVERIFY(!banner().contains(u"will install"_s));
        QCOMPARE(bannerButtons(), QStringList());
        QVERIFY(m_world.render(u"main"_s, u"update-offered-during-call"_s));

        // The call ends: the offer and its choices; nothing counts down, nothing is handed over.
        m_steps.hangUp();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_steps.saveOutcome());
        QVERIFY2(eventually([&] { return banner() == u"RururarEzov %1 is ready to install."_s.arg(Offered); }, 30000),
                 qPrintable(banner()));
        QCOMPARE(bannerButtons(), (QStringList{u"updateInstallNow"_s, u"updateTonight"_s, u"updateLater"_s}));
        QTest::qWait(3000);
        QCOMPARE(banner(), u"RururarEzov %1 is ready to install."_s.arg(Offered));
        QCOMPARE(m_world.pidOf(u"rururarezov"_s), pid);

        // The agent's choice: Install now. A call then puts the install after it, and says so.
        QVERIFY(m_world.click(u"updateBanner/updateInstallNow"_s));
        QVERIFY2(eventually([&] { return banner().contains(u"Restarting to update in"_s); }, 20000), qPrintable(banner()));
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return banner() == u"RururarEzov %1 will install after your call."_s.arg(Offered); }, 20000),
                 qPrintable(banner()));
        QVERIFY(m_world.render(u"main"_s, u"update-install-after-call"_s));
        m_steps.hangUp();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_steps.saveOutcome());
        // The countdown the agent asked for, from its full length; stopped here.
        QVERIFY2(eventually([&] { return banner().contains(u"Restarting to update in"_s); }, 30000), qPrintable(banner()));
        QVERIFY(m_world.click(u"updateBanner/updateNotNow"_s));
        QVERIFY(eventually([&] { return !bannerShown(); }, 20000));
        QCOMPARE(m_world.pidOf(u"rururarezov"_s), pid);
    }
};

int main(int argc, char *argv[]) {
    // The world's start and a download on two loaded cores take minutes: every wait is bounded
    // on its own, QtTest's five-minute watchdog is not.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestUpdateJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_UpdateJob.moc"
