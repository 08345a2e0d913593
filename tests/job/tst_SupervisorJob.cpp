// Signing in and supervising on the real demo program, one story a test, in one demo world
// started once and taken in order: the edge servers named by their cities on the sign-in page; a
// team lead's wrong password refused as such; a supervisor who listens to an agent's call, then
// switches a supervision call through its modes; an agent's wrong password, then the right one;
// the agent's own name and numbers on the avatar card and in My account, and the edge it is
// connected to; the statistics bar after a call; that agent offline on the wallboard once signed
// out. Each story is checked on the screen (texts and accessible names) and on the wire where it
// shows there (kamailio's log, what the peers received), and renders its screens under the build
// folder (renders/job).
#include "JobSteps.h"
#include "JobWorld.h"
#include "PeerTones.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString WrongCredentials = u"Username or password is wrong."_s;
const QString Retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);
const QString Unavailable = u"Server unavailable"_s;
// The demo world's edges, as the phone names them.
const QStringList EdgeCities{u"Frankfurt"_s, u"New York"_s};
// Agent1's line as the platform gives it.
const QString AgentName = u"Ana Agent"_s;
const QString AgentNumber = u"(312) 555-0121"_s;
const QString AgentCallerId = u"(312) 555-0129"_s;
} // namespace

class TestSupervisorJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    // Fails the story with what the world said when the condition does not come in time.
    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (condition())
                return true;
            QTest::qWait(200);
        }
        return condition();
    }
    int count(const QString &text, const QString &what) { return int(text.count(what)); }
    bool namesACity(const QString &text) {
        return std::any_of(EdgeCities.cbegin(), EdgeCities.cend(), [&](const QString &city) { return text.contains(city); });
    }

    void connectAs(const QString &user, const QString &password) { m_steps.connectAs(user, password); }
    void signIn(const QString &user) { m_steps.signIn(user); }
    void signOut() { m_steps.signOut(); }

    // Opens My account from the options menu.
    void openMyAccount() {
        QVERIFY(m_world.click(u"mainOptionsButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"accountButton"_s); }, 10000));
        QVERIFY(m_world.click(u"accountButton"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"accountDetailsCard"_s); }, 20000),
                 qPrintable(m_world.screenText(u"main"_s)));
    }

    // The state chip of the agent's row on the wallboard, as the screen reads it.
    QString wallboardState(const QString &agentName) {
        const QStringList lines = m_world.texts(u"main"_s);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines.at(i).startsWith(u"supervisorName: "_s + agentName + u" |"_s))
                continue;
            for (qsizetype k = i + 1; k < lines.size(); ++k)
                if (lines.at(k).startsWith(u"supervisorChipText: "_s))
                    return lines.at(k).section(u": "_s, 1).section(u" |"_s, 0, 0);
        }
        return {};
    }

    // The minutes of a talk-time text of the bar ("1h 02m", "59m", "45s").
    static int minutesOf(const QString &text) {
        const auto match = QRegularExpression(u"^(?:(\\d+)h\\s*)?(?:(\\d+)m)?(?:\\d+s)?$"_s).match(text.trimmed());
        return match.hasMatch() ? match.captured(1).toInt() * 60 + match.captured(2).toInt() : -1;
    }

    // Ends every call still shown in the call window.
    void endCallsShown() {
        for (int i = 0; i < 10 && m_world.windowShown(u"callsWindow"_s); ++i) {
            if (m_world.enabled(u"endCallButton"_s))
                m_world.click(u"endCallButton"_s);
            QTest::qWait(500);
        }
    }

    // A wrong password typed for the user is refused as such, not as a network fault, and the
    // Connect button reads Connect again, whole.
    void refusedAsWrong(const QString &user, const QString &render) {
        const int registers = count(m_world.log(u"kamailio.log"_s), u"IN REGISTER tls "_s);
        connectAs(user, u"not-the-password-4711"_s);
        if (QTest::currentTestFailed())
            return;
        QString seen;
        QVERIFY2(eventually([&] {
            seen = m_world.text(u"signInError"_s);
            return m_world.shown(u"signInError"_s) && !seen.isEmpty();
        }, 90000), qPrintable(m_world.screenText(u"main"_s)));
        QCOMPARE(seen, WrongCredentials);
        // The registrar was asked, and refused it.
        QVERIFY(count(m_world.log(u"kamailio.log"_s), u"IN REGISTER tls "_s) > registers);
        QVERIFY(eventually([&] { return m_world.enabled(u"connectButton"_s); }, 10000));
        QCOMPARE(m_world.text(u"connectButton"_s), u"Connect"_s);
        QVERIFY(m_world.shown(u"usernameField"_s));
        QVERIFY(m_world.render(u"main"_s, render));
    }

private slots:
    void initTestCase() {
        QString error;
        const bool started = m_world.start({}, &error);
        if (!started)
            qWarning().noquote() << error;
        QVERIFY2(started, qPrintable(error.left(500)));
    }

    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }

    void cleanup() {
        const bool failed = QTest::currentTestFailed();
        if (failed)
            qWarning().noquote() << m_world.diagnostics();
        endCallsShown();
        // A story that failed half-way may leave its user signed in: the next one starts from
        // the sign-in page.
        if (failed && m_world.shown(u"mainPage"_s))
            signOut();
    }

    // The sign-in page names the edge servers by their cities: on the picker's button once the
    // servers are measured, and on each row of its list; none is "Server unavailable".
    void serverNamesOnSignIn() {
        QVERIFY2(eventually([&] { return m_world.shown(u"serverPickerButton"_s); }, 180000),
                 qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] {
            const QString summary = m_world.text(u"serverPickerButton"_s);
            return namesACity(summary) && summary.contains(u" ms"_s);
        }), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(!m_world.screenText(u"main"_s).contains(Unavailable));
        QVERIFY(m_world.render(u"main"_s, u"signin-servers"_s));
        QVERIFY(m_world.click(u"serverPickerButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"serverRow_eu1"_s) && m_world.shown(u"serverRow_us1"_s); }, 10000));
        const QString picker = m_world.screenText(u"main"_s);
        for (const QString &city : EdgeCities)
            QVERIFY2(picker.contains(city), qPrintable(picker));
        QVERIFY2(!picker.contains(Unavailable), qPrintable(picker));
        QVERIFY(m_world.render(u"main"_s, u"signin-server-picker"_s));
        // Automatic, as it was: the choice closes the list.
        QVERIFY(m_world.click(u"serverAutomatic"_s));
        QVERIFY(eventually([&] { return !m_world.shown(u"serverRow_eu1"_s); }, 10000));
    }

    // A team lead's wrong password is said to be wrong.
    void wrongPasswordRefused() { refusedAsWrong(u"lead1"_s, u"signin-wrong-password-team-lead"_s); }

    // A supervisor listens to an agent: the wallboard shows the agents as the platform has them
    // now (no agent has signed in yet: both offline, whatever the world was written with) and
    // offers no Listen for an agent who is offline; once agent1 is signed in at another desk it
    // reads Available and may be listened to. The monitoring call is authorised with the
    // supervisor's line and connects.
    void supervisorListens() {
        signIn(u"sup1"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.shown(u"railWallboardButton"_s); }, 60000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.click(u"railWallboardButton"_s));
        QVERIFY2(eventually([&] { return wallboardState(AgentName) == u"Offline"_s; }, 60000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QCOMPARE(wallboardState(u"Ben Agent"_s), u"Offline"_s);
        // The list is in (no status line: not loading), and Listen is not offered.
        QVERIFY(eventually([&] { return !m_world.shown(u"supervisorStatus"_s); }, 30000));
        QVERIFY2(m_world.shown(u"supervisorListen_agent1"_s) && !m_world.enabled(u"supervisorListen_agent1"_s),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.render(u"main"_s, u"supervisor-wallboard-offline"_s));

        QVERIFY(m_world.controlAndWait(u"elsewhere agent1"_s, u"agent1 is signed in elsewhere"_s));
        QVERIFY(eventually([&] {
            if (m_world.enabled(u"supervisorRefresh"_s))
                m_world.click(u"supervisorRefresh"_s);
            return eventually([&] { return wallboardState(AgentName) == u"Available"_s; }, 5000);
        }, 60000));
        QVERIFY2(eventually([&] { return m_world.enabled(u"supervisorListen_agent1"_s); }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QCOMPARE(wallboardState(u"Ben Agent"_s), u"Offline"_s);
        QVERIFY(!m_world.enabled(u"supervisorListen_agent2"_s));
        QVERIFY(m_world.render(u"main"_s, u"supervisor-wallboard"_s));
        const QString before = m_world.log(u"kamailio.log"_s);
        QVERIFY(m_world.click(u"supervisorListen_agent1"_s));
        // The INVITE to the supervision target reaches kamailio with the line's credentials and
        // goes on to the target, which answers.
        QVERIFY2(eventually([&] {
            return m_world.log(u"kamailio.log"_s).mid(before.size()).contains(u"IN INVITE tls sip:spy-agent1@"_s);
        }, 30000), qPrintable(m_world.log(u"kamailio.log"_s).right(3000)));
        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }, 30000),
                 qPrintable(m_world.diagnostics()));
        // Connected: the target's peer has the call acknowledged and the timer runs.
        QVERIFY2(eventually([&] { return m_world.log(u"sipp/spy-agent1-messages.log"_s).contains(u"ACK sip:"_s); }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s) + u'\n' + m_world.diagnostics()));
        QVERIFY2(eventually([&] {
            const QString timer = m_world.text(u"bigCallTimer"_s);
            return timer.contains(u':') && timer != u"00:00"_s;
        }, 30000), qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(!m_world.shown(u"supervisorError"_s));
        QVERIFY(m_world.render(u"callsWindow"_s, u"supervisor-listening"_s));
        QVERIFY(m_world.enabled(u"endCallButton"_s));
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        QVERIFY(m_world.controlAndWait(u"elsewhere agent1 off"_s, u"agent1 has signed out elsewhere"_s));
        signOut();
    }

    // On the demo's fresh profile (no setting but those the demo gives), the supervision call
    // carries each mode the supervisor picks: Whisper, Join and Listen again each reach the
    // supervision target as its digit (5, 6, 4) in an RFC 4733 telephone event, read from what
    // the target's media port received; the call window's mode bar then shows that mode, with no
    // refusal. The window offers what a supervision call takes: the mode bar, no keypad (the
    // digits change the mode there) and no voicemail drop, in the call window or the main one.
    void supervisionModesReachTheTarget() {
        signIn(u"sup1"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.controlAndWait(u"elsewhere agent1"_s, u"agent1 is signed in elsewhere"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"railWallboardButton"_s); }, 60000));
        QVERIFY(m_world.click(u"railWallboardButton"_s));
        QVERIFY2(eventually([&] { return m_world.enabled(u"supervisorListen_agent1"_s); }, 60000),
                 qPrintable(m_world.screenText(u"main"_s)));
        const QString target = u"spy-agent1"_s;
        const QString messagesBefore = m_world.log(u"sipp/spy-agent1-messages.log"_s);
        const qsizetype recordedBefore = PeerTones::recorded(m_world, target);
        QVERIFY(m_world.click(u"supervisorListen_agent1"_s));
        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }, 30000), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] {
            return m_world.log(u"sipp/spy-agent1-messages.log"_s).mid(messagesBefore.size()).contains(u"ACK sip:"_s);
        }, 30000), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] { return m_world.shown(u"supervisorModeBar"_s); }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        // The mode digits leave only through the bar: the call has no keypad; and no message is
        // dropped into it.
        QVERIFY(!m_world.shown(u"dtmfPadButton"_s));
        QVERIFY2(!m_world.ask({{u"op"_s, u"find"_s}, {u"name"_s, u"voicemailControls"_s}, {u"window"_s, u"callsWindow"_s}})
                      .value(u"shown"_s)
                      .toBool(),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY2(!m_world.shown(u"mainVoicemailDrop"_s), qPrintable(m_world.screenText(u"main"_s)));
        const auto barError = [&] {
            return m_world.ask({{u"op"_s, u"find"_s}, {u"name"_s, u"supervisorError"_s}, {u"window"_s, u"callsWindow"_s}})
                .value(u"text"_s)
                .toString();
        };
        const auto checked = [&](const QString &button) {
            return m_world.property(button, u"checked"_s).toBool();
        };
        // A new supervision starts in Listen, as the target has it.
        QVERIFY(checked(u"supervisorListen"_s));
        const struct {
            const char *button;
            QChar digit;
        } steps[] = {{"supervisorWhisper", u'5'}, {"supervisorJoin", u'6'}, {"supervisorListen", u'4'}};
        QString expected;
        for (const auto &step : steps) {
            const QString button = QString::fromLatin1(step.button);
            QVERIFY2(eventually([&] { return m_world.enabled(button); }, 30000),
                     qPrintable(m_world.screenText(u"callsWindow"_s) + u'\n' + m_world.diagnostics()));
            QVERIFY(m_world.click(button, u"callsWindow"_s));
            expected += step.digit;
            QString heard;
            QVERIFY2(eventually([&] {
                heard = PeerTones::received(m_world, target, recordedBefore);
                return heard.size() >= expected.size();
            }, 30000), qPrintable(u"%1: the target heard \"%2\", \"%3\" expected; %4\n%5"_s.arg(button, heard, expected,
                                                                                              barError(),
                                                                                              m_world.diagnostics())));
            QCOMPARE(heard, expected);
            QVERIFY2(eventually([&] { return checked(button) && !m_world.shown(u"supervisorPending"_s); }, 30000),
                     qPrintable(m_world.screenText(u"callsWindow"_s)));
            QVERIFY2(barError().isEmpty(), qPrintable(barError()));
            m_world.render(u"callsWindow"_s, u"supervisor-mode-"_s + button.mid(10).toLower());
        }
        QVERIFY(m_world.enabled(u"endCallButton"_s));
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        QVERIFY(m_world.controlAndWait(u"elsewhere agent1 off"_s, u"agent1 has signed out elsewhere"_s));
        signOut();
    }

    // An agent's wrong password is said to be wrong; the right one then signs the agent in.
    void wrongPasswordThenRight() {
        refusedAsWrong(u"agent1"_s, u"signin-wrong-password-agent"_s);
        if (QTest::currentTestFailed())
            return;
        signIn(u"agent1"_s);
        QVERIFY(m_world.render(u"main"_s, u"signin-right-password"_s));
    }

    // The agent's own line: its name and number from the platform on the avatar card, in My
    // account the name, the numbers and the caller ID unmasked, the login name whole, and the
    // edge it is connected to named by its city.
    void ownIdentity() {
        QVERIFY(m_world.shown(u"mainPage"_s));
        QVERIFY(m_world.click(u"avatarButton"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"descriptionTopText"_s); }, 10000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY2(eventually([&] { return m_world.text(u"descriptionTopText"_s) == AgentName; }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QCOMPARE(m_world.text(u"descriptionBottomText"_s), AgentNumber);
        QVERIFY(m_world.render(u"main"_s, u"identity-avatar-card"_s));
        QVERIFY(m_world.key(u"Escape"_s));

        openMyAccount();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.text(u"accountIdentityValue"_s).contains(AgentNumber); }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QCOMPARE(m_world.text(u"accountDisplayNameValue"_s), AgentName);
        QCOMPARE(m_world.text(u"accountDisplayNameField"_s), AgentName);
        QVERIFY2(m_world.text(u"accountCallerIdValue"_s).contains(AgentCallerId),
                 qPrintable(m_world.text(u"accountCallerIdValue"_s)));
        QCOMPARE(m_world.text(u"accountLoginValue"_s), u"agent1"_s);
        const QString screen = m_world.screenText(u"main"_s);
        QVERIFY2(!screen.contains(u"***"_s) && !screen.contains(u"Private number"_s), qPrintable(screen));
        // Connected to an edge named by its city.
        QVERIFY2(eventually([&] {
            const QString edge = m_world.text(u"accountEdgeName"_s);
            return edge.startsWith(u"Connected: "_s) && namesACity(edge);
        }, 30000), qPrintable(m_world.text(u"accountEdgeName"_s)));
        QVERIFY2(!m_world.screenText(u"main"_s).contains(Unavailable), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.render(u"main"_s, u"identity-my-account"_s));
    }

    // The statistics bar follows the agent's calls as the platform has them: after a call of a
    // minute to the demo number, at the fetch that follows its end (its outcome not saved yet),
    // Connected reads one more and the talk time a minute more; the outcome saved then counts
    // the call no second time.
    void statisticsFollowTheCall() {
        JobSteps steps(m_world);
        QVERIFY(m_world.click(u"mainTab0"_s));
        QVERIFY2(eventually([&] {
            return m_world.shown(u"dialerNumberInput"_s) && !m_world.text(u"agentStatsTalkTime"_s).isEmpty() &&
                   m_world.text(u"agentStatsTalkTime"_s) != u"\u2014"_s;
        }, 60000), qPrintable(m_world.screenText(u"main"_s)));
        const int calls = m_world.text(u"agentStatsCallsToday"_s).toInt();
        const int connected = m_world.text(u"agentStatsConnected"_s).toInt();
        const int minutes = minutesOf(m_world.text(u"agentStatsTalkTime"_s));
        steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        // A minute of talk, by the call's own timer ("mm:ss").
        QVERIFY2(eventually([&] {
            const QString timer = m_world.text(u"bigCallTimer"_s);
            return timer.size() >= 5 && timer >= u"01:00"_s;
        }, 180000), qPrintable(m_world.text(u"bigCallTimer"_s)));
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"afterCallPanel"_s); }), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY2(eventually([&] {
            return m_world.text(u"agentStatsCallsToday"_s).toInt() == calls + 1 &&
                   m_world.text(u"agentStatsConnected"_s).toInt() == connected + 1 &&
                   minutesOf(m_world.text(u"agentStatsTalkTime"_s)) >= minutes + 1;
        }, 60000), qPrintable(u"calls %1 then %2, connected %3 then %4, talk time %5 min then %6"_s.arg(calls)
                                  .arg(m_world.text(u"agentStatsCallsToday"_s))
                                  .arg(connected)
                                  .arg(m_world.text(u"agentStatsConnected"_s))
                                  .arg(minutes)
                                  .arg(m_world.text(u"agentStatsTalkTime"_s))));
        QVERIFY(m_world.shown(u"afterCallPanel"_s));
        QVERIFY(m_world.render(u"main"_s, u"statistics-after-a-call"_s));
        QVERIFY(steps.saveOutcome());
        // A fetch of the figures after the outcome is in, and shown (the bar fetches one at a time:
        // once the second after the saving is asked for, the first one's answer is on screen):
        // still one more.
        const int fetches = count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/me/stats"_s);
        QVERIFY(eventually([&] { return count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/me/stats"_s) > fetches + 1; },
                           120000));
        QCOMPARE(m_world.text(u"agentStatsCallsToday"_s).toInt(), calls + 1);
        QCOMPARE(m_world.text(u"agentStatsConnected"_s).toInt(), connected + 1);
    }

    // A call the agent takes, which has no outcome to save, counts in the day's calls as in
    // the connected ones: the bar never reads more calls connected than made.
    void statisticsCountATakenCall() {
        JobSteps steps(m_world);
        steps.endCallsShown();
        QVERIFY(m_world.click(u"mainTab0"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"dialerNumberInput"_s) && !m_world.shown(u"afterCallPanel"_s); }, 60000),
                 qPrintable(m_world.screenText(u"main"_s)));
        const int calls = m_world.text(u"agentStatsCallsToday"_s).toInt();
        const int connected = m_world.text(u"agentStatsConnected"_s).toInt();
        QVERIFY2(calls > 0 && connected <= calls, qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.control(u"ring"_s));
        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s) && m_world.enabled(u"acceptCallButton"_s); }),
                 qPrintable(m_world.diagnostics()));
        QVERIFY(m_world.click(u"acceptCallButton"_s));
        QVERIFY2(eventually([&] {
            const QString timer = m_world.text(u"bigCallTimer"_s);
            return timer.size() >= 5 && timer >= u"00:03"_s;
        }, 60000), qPrintable(m_world.screenText(u"callsWindow"_s)));
        steps.hangUp();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] {
            return m_world.text(u"agentStatsCallsToday"_s).toInt() == calls + 1 &&
                   m_world.text(u"agentStatsConnected"_s).toInt() == connected + 1;
        }, 90000), qPrintable(u"calls %1 then %2, connected %3 then %4"_s.arg(calls)
                                  .arg(m_world.text(u"agentStatsCallsToday"_s))
                                  .arg(connected)
                                  .arg(m_world.text(u"agentStatsConnected"_s))));
        QVERIFY(!m_world.shown(u"afterCallPanel"_s));
        QVERIFY(m_world.render(u"main"_s, u"statistics-after-a-taken-call"_s));
    }

    // An agent who signs out is offline on the wallboard soon after, at the next refresh once
    // the platform no longer hears from the agent's phone: its chip reads Offline in the look of
    // a row that may not be listened to, and no Listen is offered for it.
    void signedOutAgentOnTheWallboard() {
        QVERIFY(m_world.shown(u"mainPage"_s));
        signOut();
        if (QTest::currentTestFailed())
            return;
        signIn(u"sup1"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(eventually([&] { return m_world.shown(u"railWallboardButton"_s); }, 60000));
        QVERIFY(m_world.click(u"railWallboardButton"_s));
        QVERIFY2(eventually([&] {
            if (m_world.enabled(u"supervisorRefresh"_s))
                m_world.click(u"supervisorRefresh"_s);
            return eventually([&] { return wallboardState(AgentName) == u"Offline"_s; }, 5000);
        }, 180000), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(eventually([&] { return !m_world.shown(u"supervisorStatus"_s); }, 30000));
        QVERIFY2(m_world.shown(u"supervisorListen_agent1"_s) && !m_world.enabled(u"supervisorListen_agent1"_s),
                 qPrintable(m_world.screenText(u"main"_s)));
        const QString listen = m_world.texts(u"main"_s).filter(u"supervisorListen_agent1: "_s).join(u'\n');
        QVERIFY2(listen.contains(u"Listening is not available for this agent right now."_s), qPrintable(listen));
        QVERIFY(m_world.render(u"main"_s, u"supervisor-wallboard-signed-out"_s));
        signOut();
    }

    // An agent the platform has in wrap-up reads one status: "Wrap-up" in the bar, in the
    // wrap-up colour, and a header that names the line's registration as the line's, not a
    // second status. A dial is the agent's to make: it goes out through the pre-dial gate, and
    // the status stays what the platform says, before and after the call.
    void wrapUpReadsOneStatus() {
        if (m_world.shown(u"mainPage"_s))
            signOut();
        if (QTest::currentTestFailed())
            return;
        signIn(u"agent2"_s);
        if (QTest::currentTestFailed())
            return;
        JobSteps steps(m_world);
        QVERIFY(m_world.click(u"mainTab0"_s));
        QVERIFY2(eventually([&] { return m_world.text(u"agentStatsStatus"_s) == u"Wrap-up"_s; }, 60000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY2(m_world.property(u"agentStatsStatusDot"_s, u"color"_s).toString().toLower().endsWith(u"f59e0b"_s),
                 qPrintable(m_world.property(u"agentStatsStatusDot"_s, u"color"_s).toString()));
        QVERIFY2(eventually([&] { return m_world.text(u"presenceStatusText"_s) == u"Line connected"_s; }, 30000),
                 qPrintable(m_world.text(u"presenceStatusText"_s)));
        const QStringList shown = m_world.texts(u"main"_s);
        const QStringList statuses = shown.filter(QRegularExpression(u": Online( |$)"_s));
        QVERIFY2(statuses.isEmpty(), qPrintable(statuses.join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"wrap-up-status"_s));

        const QString numberLog = u"sipp/number-messages.log"_s;
        const int invites = count(m_world.log(numberLog), u"INVITE sip:"_s);
        steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(count(m_world.log(numberLog), u"INVITE sip:"_s) > invites);
        QVERIFY(m_world.render(u"callsWindow"_s, u"wrap-up-call"_s));
        steps.hangUp();
        if (QTest::currentTestFailed())
            return;
        const int fetches = count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/me/stats"_s);
        QVERIFY(eventually([&] { return count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/me/stats"_s) > fetches + 1; },
                           120000));
        QCOMPARE(m_world.text(u"agentStatsStatus"_s), u"Wrap-up"_s);
        QCOMPARE(m_world.text(u"presenceStatusText"_s), u"Line connected"_s);
        steps.endCallsShown();
        signOut();
    }
};

int main(int argc, char *argv[]) {
    // A story on two loaded cores takes minutes (signing in twice, waiting for the platform to
    // notice a sign-out): QtTest's five-minute watchdog would end it; every wait of the stories
    // is bounded on its own.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestSupervisorJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SupervisorJob.moc"
