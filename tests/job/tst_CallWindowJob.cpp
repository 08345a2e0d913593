// What the call window tells the agent about the call on the real demo program, one story a test,
// in one demo world (chat on, for the team meeting) started once and taken in order: a call the
// agent ends reads "You have ended the call" whichever way it was ended (the End button, the
// hang-up shortcut, the bye command, the desktop notification's Decline, the close of the call
// window), and its peer gets our BYE or refusal; a call whose media is not encrypted (the team
// meeting, asked with an encryption this engine does not run) reads "Unencrypted call", never
// "Validation required"; a blind transfer to a colleague's user name is told by that name. Each story is checked on the wire (the sipp peers' logs) and on the
// screen (the windows' texts), and renders its screens under the build folder (renders/job).
#include "JobSteps.h"
#include "JobWorld.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
const QString NumberLog = u"sipp/number-messages.log"_s;
const QString MeetingAddress = u"sip:team-meeting@127.0.0.1"_s;
const QString MeetingLog = u"sipp/meeting-messages.log"_s;
const QString EndedByUs = u"You have ended the call"_s;
const QString Colleague = u"agent2"_s;
} // namespace

class TestCallWindowJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    // A line to the program's own command channel, as a second start of it would hand on.
    bool command(const QString &line) {
        return QProcess::execute(u"timeout"_s, {u"5"_s, u"bash"_s, u"-c"_s, u"printf '%s\\n' \"$1\" >\"$2\""_s, u"_"_s, line,
                                               m_world.file(u"commands"_s)}) == 0;
    }
    // The end text of the call window while it still shows the ended call: empty once it has gone.
    QString endTextSeen(int timeoutMs = 20000) {
        QString seen;
        eventually([&] {
            if (m_world.shown(u"callTerminatedText"_s))
                seen = m_world.text(u"callTerminatedText"_s);
            return !seen.isEmpty() || !m_world.windowShown(u"callsWindow"_s);
        }, timeoutMs);
        return seen;
    }
    // The call window's dialog button that reads so ("Confirm", "Cancel").
    QString dialogButton(const QString &caption) {
        for (const QString &name : {u"firstButton"_s, u"secondButton"_s})
            if (m_world.textsNamed(u"callsWindow"_s, name).contains(caption))
                return name;
        return {};
    }

private slots:
    void initTestCase() {
        m_world.setChat(true);
        m_steps.startSignedIn(u"agent1"_s);
    }
    void cleanupTestCase() { m_world.stop(); }
    void cleanup() {
        m_steps.tellScreensIfFailed();
        m_steps.endCallsShown();
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
    }

    // The first call after sign-in connects with two windows on screen, the main window and the
    // call window: no other top-level window comes up meanwhile (a sign-in page of the main
    // window's size was seen once on top while the first call connected).
    void firstCallOpensNoOtherWindow() {
        QStringList others;
        QElapsedTimer watched;
        // The main window's document names it by its title only: one such window is the main one.
        const QString mainTitle = m_world.ask({{u"op"_s, u"texts"_s}, {u"window"_s, u"main"_s}}).value(u"title"_s).toString();
        QVERIFY(!mainTitle.isEmpty());
        const auto look = [&] {
            const QJsonArray windows = m_world.ask({{u"op"_s, u"windows"_s}}).value(u"windows"_s).toArray();
            int mains = 0;
            for (const QJsonValue &value : windows) {
                const QJsonObject window = value.toObject();
                const QString name = window.value(u"objectName"_s).toString();
                if (!window.value(u"visible"_s).toBool() || name == u"callsWindow"_s)
                    continue;
                if (name.isEmpty() && window.value(u"title"_s).toString() == mainTitle && mains++ == 0)
                    continue;
                const QString seen = u"%1 %2x%3 \"%4\""_s.arg(name)
                                         .arg(window.value(u"width"_s).toInt())
                                         .arg(window.value(u"height"_s).toInt())
                                         .arg(window.value(u"title"_s).toString());
                if (!others.contains(seen))
                    others << seen;
            }
        };
        m_steps.dial(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        watched.start();
        // Watched from the press until the call has run a few seconds.
        while (watched.elapsed() < 60000 && !m_world.enabled(u"pauseButton"_s)) {
            look();
            QTest::qWait(100);
        }
        QVERIFY2(m_world.enabled(u"pauseButton"_s), qPrintable(m_world.screenText(u"callsWindow"_s)));
        for (QElapsedTimer after; !after.isValid() || after.elapsed() < 5000; QTest::qWait(100)) {
            if (!after.isValid())
                after.start();
            look();
        }
        QVERIFY2(others.isEmpty(), qPrintable(others.join(u'\n')));
        QVERIFY2(!m_world.shown(u"usernameField"_s), qPrintable(m_world.diagnostics()));
        QVERIFY(m_world.render(u"callsWindow"_s, u"first-call-connected"_s));
        m_steps.hangUp();
        if (eventually([&] { return m_world.shown(u"afterCallClose"_s); }, 5000))
            QVERIFY(m_world.click(u"afterCallClose"_s));
    }

    // "Call first" places the consult call on its first click, to a colleague by user name and to
    // a number the pre-dial gate has not checked yet in this session (its answer comes later):
    // one click, one INVITE to the target, and the call list shows both calls.
    void consultCallOnTheFirstClick_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("peerLog");
        QTest::newRow("colleague by user name") << Colleague << u"sipp/colleague-messages.log"_s;
        QTest::newRow("number not checked yet") << u"+12125550180"_s << u"sipp/ringer-messages.log"_s;
    }
    void consultCallOnTheFirstClick() {
        QFETCH(QString, target);
        QFETCH(QString, peerLog);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        const QString peerBefore = m_world.log(peerLog);
        m_steps.transferPageWith(target, u"attendedCallFirstButton"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.render(u"callsWindow"_s, u"consult-typed-"_s + tag));
        QVERIFY(m_world.click(u"attendedCallFirstButton"_s));
        // One click: the target is called, once, and the window lists both calls.
        QVERIFY2(eventually([&] { return JobSteps::count(m_steps.since(peerLog, peerBefore), u"INVITE sip:"_s) >= 1; }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s) + u'\n' + m_steps.since(peerLog, peerBefore).right(2000)));
        QVERIFY2(eventually([&] { return m_world.textsNamed(u"callsWindow"_s, u"callListName"_s).size() == 2; }, 30000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QTest::qWait(2000);
        QCOMPARE(JobSteps::count(m_steps.since(peerLog, peerBefore), u"INVITE sip:"_s), 1);
        QVERIFY(m_world.render(u"callsWindow"_s, u"consult-placed-"_s + tag));
        m_steps.endCallsShown();
    }

    // A call the agent ends reads as the agent's, by every way there is to end it, and its peer
    // gets our BYE (our 603 for a call still ringing in, declined from the notification).
    void localEndReadsAsOurs_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("End button") << u"button"_s;
        QTest::newRow("hang-up shortcut") << u"shortcut"_s;
        QTest::newRow("bye command") << u"bye"_s;
        QTest::newRow("call window closed") << u"close"_s;
        QTest::newRow("notification's Decline") << u"notification"_s;
    }
    void localEndReadsAsOurs() {
        QFETCH(QString, path);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u'\'');
        const QString before = m_world.log(NumberLog);
        const QStringList callersBefore = m_steps.callerLogs();
        if (path == u"notification"_s) {
            const int notificationsBefore = int(m_world.notifications().shown.size());
            QVERIFY(m_world.control(u"ring"_s));
            QVERIFY2(eventually([&] { return m_world.notifications().shown.size() > notificationsBefore; }),
                     qPrintable(m_world.diagnostics()));
            const auto notification = m_world.notifications().shown.last();
            QVERIFY(notification.actions.contains(u"decline"_s));
            QVERIFY(eventually([&] { return m_world.windowShown(u"callsWindow"_s) && m_world.shown(u"acceptCallButton"_s); }));
            QDBusMessage invoked = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                                              u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
            invoked << notification.id << u"decline"_s;
            QVERIFY(QDBusConnection(u"job-demo-bus"_s).send(invoked));
        } else {
            m_steps.callConnected(m_world.demoNumber());
            if (QTest::currentTestFailed())
                return;
            // Talked a while: a call that ran, as the caller's end would read it.
            QVERIFY2(eventually([&] { const QString t = m_world.text(u"bigCallTimer"_s); return t.contains(u':') && t != u"00:00"_s; }, 20000),
                     qPrintable(m_world.screenText(u"callsWindow"_s)));
            if (path == u"button"_s) {
                QVERIFY(m_world.click(u"endCallButton"_s));
            } else if (path == u"shortcut"_s) {
                QVERIFY(m_world.key(u"Ctrl+Shift+H"_s, u"endCallButton"_s));
            } else if (path == u"bye"_s) {
                QVERIFY(command(u"bye"_s));
            } else {
                QVERIFY(m_world.ask({{u"op"_s, u"close"_s}, {u"window"_s, u"callsWindow"_s}}).value(u"ok"_s).toBool());
                QString confirm;
                QVERIFY2(eventually([&] { return !(confirm = dialogButton(u"Confirm"_s)).isEmpty(); }, 20000),
                         qPrintable(m_world.screenText(u"callsWindow"_s)));
                QVERIFY(m_world.render(u"callsWindow"_s, u"local-end-asks-"_s + tag));
                QVERIFY(m_world.click(confirm, u"callsWindow"_s));
            }
        }
        const QString seen = endTextSeen();
        QCOMPARE(seen, EndedByUs);
        if (path == u"notification"_s)
            QVERIFY2(eventually([&] { return m_steps.newCallerMessages(callersBefore).contains(u"SIP/2.0 603"_s); }),
                     qPrintable(m_steps.newCallerMessages(callersBefore).right(2000)));
        else
            QVERIFY2(eventually([&] { return JobSteps::count(m_steps.since(NumberLog, before), u"BYE sip:"_s) == 1; }),
                     qPrintable(m_steps.since(NumberLog, before).right(3000)));
        if (m_world.windowShown(u"callsWindow"_s))
            m_world.render(u"callsWindow"_s, u"local-end-"_s + tag);
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        if (eventually([&] { return m_world.shown(u"afterCallClose"_s); }, 5000))
            QVERIFY(m_world.click(u"afterCallClose"_s));
    }

    // A call handed on at once to a colleague typed by user name: the toast names the colleague
    // as the call list names a call to them ("agent2"), never "Private number".
    void blindTransferToColleagueNamesThem() {
        const QString before = m_world.log(NumberLog);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        m_steps.transferPageWith(Colleague, u"blindTransferNowButton"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.render(u"callsWindow"_s, u"transfer-to-colleague-typed"_s));
        QVERIFY(m_world.click(u"blindTransferNowButton"_s));
        const auto referredToColleague = [&] {
            for (const QString &line : m_steps.since(NumberLog, before).split(u'\n'))
                if (line.startsWith(u"Refer-To:"_s) && line.contains(u"sip:"_s + Colleague + u'@'))
                    return true;
            return false;
        };
        QVERIFY2(eventually(referredToColleague),
                 qPrintable(m_steps.since(NumberLog, before).right(3000)));
        QString told;
        QVERIFY2(eventually([&] {
            told = m_world.screenText(u"main"_s);
            return told.contains(u"has been transferred to"_s);
        }), qPrintable(told));
        QVERIFY2(told.contains(u"has been transferred to agent2"_s), qPrintable(told));
        QVERIFY2(!told.contains(u"Private number"_s), qPrintable(told));
        QVERIFY(m_world.render(u"main"_s, u"transferred-to-colleague"_s));
    }

    // A group call of two calls to the demo number (Add call, then Merge calls), the first of them
    // talked a while before: when that first member leaves, the window's timer goes on from the
    // group's start, and never reads less than it did.
    void groupCallTimerRunsFromTheGroupsStart() {
        const QString before = m_world.log(NumberLog);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer group;
        group.start();
        QTest::qWait(8000);
        m_steps.mergedWithASecondCall(NumberLog, before);
        if (QTest::currentTestFailed())
            return;
        // The group's time: from the first member's connection.
        const auto seconds = [&] {
            const QStringList parts = m_world.text(u"bigCallTimer"_s).split(u':');
            int total = 0;
            for (const QString &part : parts)
                total = total * 60 + part.toInt();
            return parts.size() >= 2 ? total : -1;
        };
        QVERIFY2(eventually([&] { return seconds() >= int(group.elapsed() / 1000) - 3; }, 10000),
                 qPrintable(m_world.text(u"bigCallTimer"_s) + u" after %1 ms"_s.arg(group.elapsed())));
        QVERIFY(m_world.render(u"callsWindow"_s, u"group-call-timer-before-leave"_s));

        // The first member leaves: the other stays, and the timer goes on from the group's start.
        const QString beforeEnd = m_world.log(NumberLog);
        const int shownBefore = seconds();
        QVERIFY(m_world.click(u"callListRow0/callListEndButton"_s));
        QVERIFY2(eventually([&] { return JobSteps::count(m_steps.since(NumberLog, beforeEnd), u"BYE sip:"_s) >= 1; }),
                 qPrintable(m_steps.since(NumberLog, beforeEnd).right(3000)));
        QVERIFY(eventually([&] { return m_world.textsNamed(u"callsWindow"_s, u"callListName"_s).size() <= 1; }, 30000));
        QElapsedTimer watched;
        watched.start();
        int lowest = std::numeric_limits<int>::max();
        while (watched.elapsed() < 4000) {
            const int now = seconds();
            if (now >= 0)
                lowest = std::min(lowest, now);
            QTest::qWait(250);
        }
        QVERIFY2(lowest >= shownBefore, qPrintable(u"%1 then %2"_s.arg(shownBefore).arg(lowest)));
        QVERIFY2(seconds() >= int(group.elapsed() / 1000) - 3,
                 qPrintable(m_world.text(u"bigCallTimer"_s) + u" after %1 ms"_s.arg(group.elapsed())));
        QVERIFY(m_world.render(u"callsWindow"_s, u"group-call-timer-after-leave"_s));
        m_steps.endCallsShown();
    }

    // The team meeting is asked with an encryption this engine does not run: the call goes
    // unencrypted, and the header says so, not "Validation required", nor the edge badge.
    void unencryptedMeetingReadsSo() {
        QVERIFY2(eventually([&] { return m_world.diagnostics().contains(u"invitation to the team meeting reached agent1"_s); }, 120000),
                 qPrintable(m_world.diagnostics()));
        const QString before = m_world.log(MeetingLog);
        QVERIFY(m_world.control(u"call "_s + MeetingAddress));
        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] { return m_world.shown(u"encryptionStatusText"_s); }, 90000),
                 qPrintable(m_world.screenText(u"callsWindow"_s) + m_steps.since(MeetingLog, before).right(3000)));
        // What the program offered carries no key: the media runs in the clear.
        const QString offered = m_steps.since(MeetingLog, before);
        QVERIFY2(offered.contains(u"m=audio"_s) && !offered.contains(u"a=crypto"_s), qPrintable(offered.right(3000)));
        QVERIFY2(eventually([&] { return m_world.text(u"encryptionStatusText"_s) == u"Unencrypted call"_s; }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(!m_world.screenText(u"callsWindow"_s).contains(u"Validation required"_s));
        QVERIFY(!m_world.shown(u"encryptedEdgeBadge"_s));
        QVERIFY(!m_world.shown(u"zrtpValidation"_s));
        QVERIFY(m_world.render(u"callsWindow"_s, u"meeting-unencrypted"_s));
        // Still so a while on (the focus's re-INVITEs and its conference information).
        QTest::qWait(5000);
        QCOMPARE(m_world.text(u"encryptionStatusText"_s), u"Unencrypted call"_s);
        m_steps.hangUp();
    }
};

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestCallWindowJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CallWindowJob.moc"
