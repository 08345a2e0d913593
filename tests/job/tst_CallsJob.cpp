// Calls beside calls on the real demo program, one story a test, in one demo world started once
// and taken in order: Add call to what the agent types (a number by Enter, a colleague's user
// name by the Call button, and a do-not-call number the pre-dial gate stops), the colleague
// named by the user name, never "Private number", in the call window, the call list, the
// transfer page and the history; a group call of two calls to the demo number whose first
// member is hung up from its row of the call list (that member leaves, the other stays), read
// as a group call, and its history rows naming the party with star and call button; a
// transfer to a typed number told in words that name the number; quitting from the options menu
// and by the main window's close during a call on a desktop without a system tray, which asks
// before it ends anything and says that the call ends. Each story is
// checked on the wire (the sipp peers' and kamailio's logs) and on the screen (the windows'
// texts and accessible names), and renders its screens under the build folder (renders/job).
#include "JobSteps.h"
#include "JobWorld.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Agent1Saved = u"SAVED <sip:agent1@"_s;
const QString NumberLog = u"sipp/number-messages.log"_s;
const QString ColleagueLog = u"sipp/colleague-messages.log"_s;
// The demo world's number that rings and never answers, and one the platform marks do-not-call.
const QString RingingNumber = u"+12125550180"_s;
const QString DoNotCallNumber = u"+17135550199"_s;
const QString Colleague = u"agent2"_s;
const QString Private = u"Private number"_s;
} // namespace

class TestCallsJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    void signIn() {
        QVERIFY2(eventually([&] { return m_world.shown(u"usernameField"_s); }, 180000), qPrintable(m_world.diagnostics()));
        const int saved = JobSteps::count(m_world.log(u"kamailio.log"_s), Agent1Saved);
        QVERIFY(m_world.typeInto(u"usernameField"_s, u"agent1"_s));
        QVERIFY(m_world.typeInto(u"passwordField"_s, m_world.passwordOf(u"agent1"_s)));
        QVERIFY(eventually([&] { return m_world.enabled(u"connectButton"_s); }));
        QVERIFY(m_world.click(u"connectButton"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"mainPage"_s); }, 120000), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] { return JobSteps::count(m_world.log(u"kamailio.log"_s), Agent1Saved) > saved; }, 120000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 60000));
    }

    // The history rows the main window shows, each the lines of its items from its party's name
    // on, in the order drawn.
    QList<QStringList> historyRows() {
        QList<QStringList> rows;
        for (const QString &line : m_world.texts(u"main"_s)) {
            if (line.startsWith(u"historyPartyName: "_s))
                rows.append(QStringList{});
            if (!rows.isEmpty())
                rows.last().append(line);
        }
        return rows;
    }
    // Every shown history row of that party offers its call button, and its star when asked
    // (a number's row; an extension has no number to star).
    bool rowsOfPartyCallable(const QString &party, int atLeast, bool star = true) {
        int found = 0;
        for (const QStringList &row : historyRows()) {
            if (!row.first().startsWith(u"historyPartyName: "_s + party + u" |"_s))
                continue;
            ++found;
            const auto has = [&](const QString &name) {
                return std::any_of(row.cbegin(), row.cend(), [&](const QString &l) { return l.startsWith(name + u": "_s); });
            };
            if ((star && !has(u"callHistoryFavoriteButton"_s)) || !has(u"callHistoryCallButton"_s))
                return false;
        }
        return found >= atLeast;
    }

private slots:
    void initTestCase() {
        m_steps.start({});
    }
    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }
    void cleanup() {
        m_steps.tellScreensIfFailed();
        m_steps.endCallsShown();
    }

    void signInAsAgent() { signIn(); }

    // The pre-dial card of a number just called: the call is one attempt more of the day,
    // whatever came of it. Called, hung up, the outcome form closed without saving: the number
    // typed again, the card asks the platform again and reads the next attempt, not the first.
    void preDialCardCountsTheCallJustMade() {
        const QString number = m_world.demoNumber();
        const auto attempts = [&] {
            return m_world.shown(u"preDialValue_attempts"_s) ? m_world.text(u"preDialValue_attempts"_s) : QString();
        };
        const auto typeNumber = [&] {
            QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 30000));
            m_steps.clearDialer();
            QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, number));
        };
        typeNumber();
        QVERIFY2(eventually([&] { return attempts() == u"First attempt today"_s; }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        const int lookups = JobSteps::count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/context"_s);

        m_steps.callConnected(number);
        m_steps.hangUp();
        QVERIFY2(eventually([&] { return m_world.shown(u"afterCallPanel"_s); }), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.click(u"afterCallClose"_s));
        QVERIFY(eventually([&] { return !m_world.shown(u"afterCallPanel"_s); }));
        const int outcomes = JobSteps::count(m_world.log(u"sim-requests.log"_s), u"/outcome"_s);

        typeNumber();
        QVERIFY2(eventually([&] { return attempts() == u"2nd attempt today"_s; }, 30000),
                 qPrintable(attempts() + u"\n"_s + m_world.log(u"sim-requests.log"_s).right(1500)));
        QVERIFY(JobSteps::count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/context"_s) > lookups);
        // Nothing was saved: the attempt is the platform's own count of the call it saw.
        QCOMPARE(JobSteps::count(m_world.log(u"sim-requests.log"_s), u"/outcome"_s), outcomes);
        QVERIFY(m_world.render(u"main"_s, u"pre-dial-after-a-call"_s));
        m_steps.clearDialer();
    }

    // Add call dials what the agent types, through the window's dispatch and its pre-dial gate:
    // a number by Enter reaches the demo number (the first call held), a colleague's user name
    // by the Call button reaches the colleague's line, named by that name and never "Private
    // number" on the call window, the call list and the transfer page; a do-not-call number is
    // stopped and reaches nobody.
    void addCallToTypedTarget_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("peerLog");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("shownAs");
        QTest::newRow("a number by Enter") << u"+12125550101"_s << NumberLog << true << u"(212) 555-0101"_s;
        QTest::newRow("a user name by the Call button") << Colleague << ColleagueLog << false << Colleague;
        QTest::newRow("a do-not-call number") << DoNotCallNumber << QString() << true << QString();
    }
    void addCallToTypedTarget() {
        QFETCH(QString, typed);
        QFETCH(QString, peerLog);
        QFETCH(bool, byEnter);
        QFETCH(QString, shownAs);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString firstBefore = m_world.log(NumberLog);
        const QString peerBefore = peerLog.isEmpty() ? QString() : m_world.log(peerLog);
        const QString kamailioBefore = m_world.log(u"kamailio.log"_s);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        m_steps.addCallPageWith(typed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.enabled(u"newCallSearchBarCallButton"_s); }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.render(u"callsWindow"_s, u"add-call-typed-"_s + tag));
        if (byEnter)
            QVERIFY(m_world.key(u"Return"_s, u"newCallSearchBarInput"_s));
        else
            QVERIFY(m_world.click(u"newCallSearchBarCallButton"_s));

        if (peerLog.isEmpty()) {
            // Stopped by the gate: the agent is told, nothing reaches kamailio, one call stays.
            QVERIFY2(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(u"do-not-call list"_s); }, 30000),
                     qPrintable(m_world.screenText(u"callsWindow"_s)));
            QTest::qWait(3000);
            const QString digits = typed.mid(1);
            for (const QString &line : m_steps.since(u"kamailio.log"_s, kamailioBefore).split(u'\n'))
                QVERIFY2(!(line.contains(u"INVITE"_s) && line.contains(digits)), qPrintable(line));
            QCOMPARE(m_world.textsNamed(u"callsWindow"_s, u"callListName"_s).size(), 0);
            QVERIFY(m_world.render(u"callsWindow"_s, u"add-call-refused-"_s + tag));
            m_steps.endCallsShown();
            return;
        }
        // The typed party is called and answers; the first call waits on hold.
        const int invites = peerLog == NumberLog ? 2 : 1;
        QVERIFY2(eventually([&] { return JobSteps::count(m_steps.since(peerLog, peerBefore), u"INVITE sip:"_s) >= invites; }),
                 qPrintable(m_steps.since(peerLog, peerBefore).right(3000) + u'\n' + m_world.diagnostics()));
        m_steps.secondCallConnected(NumberLog, firstBefore);
        if (QTest::currentTestFailed())
            return;
        // Named as typed, in the header and in the call list; no "Private number" anywhere.
        QVERIFY2(eventually([&] { return m_world.text(u"remotePartyCaptionName"_s).contains(shownAs); }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY2(eventually([&] { return m_world.textsNamed(u"callsWindow"_s, u"callListName"_s).contains(shownAs); }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY2(!m_world.screenText(u"callsWindow"_s).contains(Private), qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.render(u"callsWindow"_s, u"add-call-connected-"_s + tag));
        // The transfer page of that call names it in its title.
        QVERIFY(m_world.click(u"transferCallButton"_s));
        QVERIFY2(eventually([&] { return m_world.text(u"sidePanelTitle"_s).contains(shownAs); }, 20000),
                 qPrintable(m_world.text(u"sidePanelTitle"_s)));
        QVERIFY(m_world.render(u"callsWindow"_s, u"add-call-transfer-title-"_s + tag));
        m_steps.endCallsShown();
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));

        // The history names the party the same way, and its call button calls it back.
        QVERIFY2(eventually([&] { return m_world.text(u"historyPartyName"_s).contains(shownAs); }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(!m_world.screenText(u"main"_s).contains(Private));
        QVERIFY2(eventually([&] { return rowsOfPartyCallable(shownAs, 1, shownAs != Colleague); }, 20000),
                 qPrintable(m_world.screenText(u"main"_s)));
        for (const QStringList &row : historyRows())
            if (row.first().startsWith(u"historyPartyName: "_s + shownAs + u" |"_s))
                QVERIFY2(!row.join(u'\n').contains(u"can't be called back"_s), qPrintable(row.join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"add-call-history-"_s + tag));
    }

    // A group call of two calls to the demo number (Add call, then Merge calls): its rows read as
    // a group call; the first row's end hangs up that member alone (one BYE at the peer) and the
    // other call stays connected in the window. Its history rows name the party as a call's row
    // does, with the star and the call button.
    void conferenceMemberLeaves() {
        const QString before = m_world.log(NumberLog);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        m_steps.mergedWithASecondCall(NumberLog, before);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.render(u"callsWindow"_s, u"group-call-list"_s));

        // The first row's end: one BYE, and the window keeps the other call.
        const QString beforeEnd = m_world.log(NumberLog);
        QVERIFY(m_world.click(u"callListRow0/callListEndButton"_s));
        QVERIFY2(eventually([&] { return JobSteps::count(m_steps.since(NumberLog, beforeEnd), u"BYE sip:"_s) >= 1; }),
                 qPrintable(m_steps.since(NumberLog, beforeEnd).right(3000)));
        // Settled a while: still one BYE, still a call in the window that can be ended, listed
        // alone in the call list (opened again if the window closed it).
        QTest::qWait(5000);
        QCOMPARE(JobSteps::count(m_steps.since(NumberLog, beforeEnd), u"BYE sip:"_s), 1);
        QVERIFY2(m_world.windowShown(u"callsWindow"_s), qPrintable(m_world.diagnostics()));
        if (!m_world.shown(u"callListPanel"_s))
            QVERIFY(m_world.click(u"callListButton"_s));
        QVERIFY2(eventually([&] { return m_world.textsNamed(u"callsWindow"_s, u"callListName"_s).size() == 1; }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.enabled(u"endCallButton"_s));
        QVERIFY(m_world.render(u"callsWindow"_s, u"group-call-member-left"_s));
        const QString beforeLast = m_world.log(NumberLog);
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return JobSteps::count(m_steps.since(NumberLog, beforeLast), u"BYE sip:"_s) >= 1; }));
        m_steps.endCallsShown();
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));

        // The history rows of the group call's members: each a call with its party, named as a
        // call to that number is, with the star and the call button.
        QVERIFY2(eventually([&] { return m_world.text(u"historyPartyName"_s) == u"(212) 555-0101"_s; }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY2(eventually([&] { return rowsOfPartyCallable(u"(212) 555-0101"_s, 2); }, 20000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.enabled(u"callHistoryCallButton"_s));
        QVERIFY(m_world.render(u"main"_s, u"group-call-history"_s));
    }

    // A call handed on at once to a typed number: the toast names that number, not "the
    // selected contact", and reads it whole: no line breaks inside it (its spaces do not break).
    void transferToTypedNumberSaysWhere() {
        const QString before = m_world.log(NumberLog);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        m_steps.transferPageWith(RingingNumber, u"blindTransferNowButton"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.click(u"blindTransferNowButton"_s));
        QVERIFY2(eventually([&] { return m_steps.since(NumberLog, before).contains(u"Refer-To:"_s); }),
                 qPrintable(m_steps.since(NumberLog, before).right(3000)));
        QString told;
        QVERIFY2(eventually([&] {
            told = m_world.screenText(u"main"_s);
            return told.contains(u"has been transferred to (212)\u00A0555-0180"_s);
        }), qPrintable(told));
        QVERIFY(!told.contains(u"selected contact"_s));
        QVERIFY(m_world.render(u"main"_s, u"transferred-to-typed-number"_s));
        m_steps.endCallsShown();
    }

    // Quit, as the agent meets it. Idle, the options menu's Quit asks the plain question. During
    // a call, on a desktop without a system tray, the options menu's Quit and the main window's
    // close button ask a question that says the call ends, with buttons that say what they do,
    // and end nothing while it asks; "Keep the call" keeps it, "End call and quit" ends it (the
    // customer gets our BYE) and the program.
    void quitDuringACallSaysItEndsTheCall() {
        // The world's X server runs no tray host: closing the window would end the program.
        const auto questionShown = [&](const QString &text) {
            return m_world.textsNamed(u"main"_s, u"defaultText"_s).contains(text);
        };
        const auto buttons = [&] {
            return m_world.textsNamed(u"main"_s, u"firstButton"_s) + m_world.textsNamed(u"main"_s, u"secondButton"_s);
        };
        const auto quitFromMenu = [&] {
            return m_world.click(u"mainOptionsButton"_s) && eventually([&] { return m_world.shown(u"quitButton"_s); }, 10000) &&
                   m_world.click(u"quitButton"_s);
        };
        const auto closeMain = [&] {
            return m_world.ask({{u"op"_s, u"close"_s}, {u"window"_s, u"main"_s}}).value(u"ok"_s).toBool();
        };
        const QString plain = u"Quit RururarEzov?"_s;
        const QString endsCall = u"A call is in progress: quitting ends it"_s;

        // Idle: the plain question; Cancel leaves everything as it was.
        QVERIFY(quitFromMenu());
        QVERIFY2(eventually([&] { return questionShown(plain); }, 20000), qPrintable(m_world.screenText(u"main"_s)));
        QCOMPARE(buttons(), (QStringList{u"Confirm"_s, u"Cancel"_s}));
        QVERIFY(m_world.render(u"main"_s, u"quit-idle-asks"_s));
        QVERIFY(m_world.click(u"secondButton"_s, u"main"_s));
        QVERIFY(eventually([&] { return !questionShown(plain); }, 10000));
        QVERIFY(m_world.shown(u"dialerNumberInput"_s));

        const QString before = m_world.log(NumberLog);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        const qint64 pid = m_world.pidOf(u"rururarezov"_s);
        QVERIFY(pid > 0);
        // Each way to quit asks the call's question and ends nothing while it asks; Keep the call.
        const QList<std::pair<QString, std::function<bool()>>> ways{{u"menu"_s, quitFromMenu}, {u"close"_s, closeMain}};
        for (const auto &[way, ask] : ways) {
            QVERIFY2(ask(), qPrintable(way));
            QVERIFY2(eventually([&] { return questionShown(endsCall); }, 20000),
                     qPrintable(way + u'\n' + m_world.screenText(u"main"_s)));
            QVERIFY2(!questionShown(plain), qPrintable(way));
            QCOMPARE(buttons(), (QStringList{u"End call and quit"_s, u"Keep the call"_s}));
            QVERIFY(m_world.render(u"main"_s, u"quit-during-call-asks-"_s + way));
            QTest::qWait(3000);
            QVERIFY2(!m_steps.since(NumberLog, before).contains(u"BYE sip:"_s), qPrintable(way));
            QVERIFY(m_world.shown(u"mainPage"_s));
            QVERIFY(m_world.enabled(u"pauseButton"_s));

            QVERIFY(m_world.click(u"secondButton"_s, u"main"_s));
            QVERIFY2(eventually([&] { return !questionShown(endsCall); }, 10000), qPrintable(way));
            QTest::qWait(2000);
            QVERIFY2(!m_steps.since(NumberLog, before).contains(u"BYE sip:"_s), qPrintable(way));
            QVERIFY(m_world.enabled(u"pauseButton"_s));
        }

        // Asked again and answered "End call and quit": the customer's call ends, then the program.
        QVERIFY(closeMain());
        QVERIFY2(eventually([&] { return questionShown(endsCall); }, 20000), qPrintable(m_world.screenText(u"main"_s)));
        m_world.click(u"firstButton"_s, u"main"_s);
        QVERIFY2(eventually([&] { return m_steps.since(NumberLog, before).contains(u"BYE sip:"_s); }, 60000),
                 qPrintable(m_steps.since(NumberLog, before).right(3000)));
        QVERIFY2(eventually([&] { return !QFile::exists(u"/proc/%1"_s.arg(pid)); }, 120000), qPrintable(m_world.diagnostics()));
    }
};

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestCallsJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CallsJob.moc"
