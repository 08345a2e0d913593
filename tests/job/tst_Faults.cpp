// The demo program in the demo world while its servers fail, one fault a test, taken in order in
// one world: the platform answering 500, then not answering in time, then answering again while
// outcomes wait in the program's queue; the registrars stopped and started again; the link down
// for 30 s, idle and during a call; the edge the line is registered at stopped while the other
// runs; the program killed with SIGKILL during a call and started again on the same profile. Each is checked by its outcome where it shows: the simulator's
// record of outcomes, kamailio's bindings, the screens.
#include "JobSteps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Agent1Saved = u"SAVED <sip:agent1@"_s;
const QString OutcomePath = u"/api/phone/v1/calls/*/outcome"_s;
// The program's outcome sender gives up on an answer after 20 s: the platform's slow answer
// comes later than that, with the outcome already recorded, so the resend must be a replay.
constexpr int SlowAnswerMs = 25000;
// The platform's first answers to outcomes: two server errors, then one too slow to wait for.
constexpr int ServerErrors = 2;
// Outcomes saved one after the other while the first is still failing.
constexpr int QueuedCalls = 3;
// How long the link stays down.
constexpr int LinkDownMs = 30000;

// The call ids of the outcome posts the simulator received, in the order they came.
QStringList outcomePosts(const QString &requests) {
    static const QRegularExpression post(u"^POST /api/phone/v1/calls/([^/ ]+)/outcome$"_s,
                                         QRegularExpression::MultilineOption);
    QStringList ids;
    for (auto it = post.globalMatch(requests); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

// The bindings kamailio listed for USER's address of record after its last save of it (one
// "BOUND <Contact URI>" line each, after the "SAVED" line). Both edges' registrars and their
// workers write to one log, and at a fail-over the world's other lines register there at the same
// moment: another save's lines can come between, so only USER's own contacts count.
int bindingsAfterLastSave(const QString &log, const QString &user) {
    const QStringList lines = log.split(u'\n');
    int last = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(u"SAVED <sip:%1@"_s.arg(user)))
            last = i;
    if (last < 0)
        return 0;
    const QRegularExpression own(u"BOUND sips?:%1@"_s.arg(QRegularExpression::escape(user)));
    int bound = 0;
    for (int i = last + 1; i < lines.size(); ++i)
        if (own.match(lines.at(i)).hasMatch())
            ++bound;
    return bound;
}

// The edge whose registrar saved USER's binding last ("eu1", "us1": each save names its edge);
// empty when none did.
QString edgeOfLastSave(const QString &log, const QString &user) {
    const QRegularExpression save(u"SAVED <sip:%1@[^\n]*\\(edge ([a-z0-9]+)\\)$"_s.arg(QRegularExpression::escape(user)),
                                  QRegularExpression::MultilineOption);
    QString edge;
    for (auto it = save.globalMatch(log); it.hasNext();)
        edge = it.next().captured(1);
    return edge;
}

// The simulator's record: one "CALL-ID OUTCOME-ID" line per outcome it recorded.
QStringList recordedCalls(const QString &outcomes) {
    QStringList ids;
    for (const QString &line : outcomes.split(u'\n', Qt::SkipEmptyParts))
        ids << line.section(u' ', 0, 0);
    return ids;
}
} // namespace

class TestFaults : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};
    QTemporaryDir m_scenarioDir;
    bool m_kamailioStopped = false;
    bool m_programKilled = false;
    bool m_linkDown = false;
    QString m_stoppedEdge;
    int m_rowsRun = 0;

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    // agent1's bindings as the registrar listed them at its last save: the lines follow the save
    // within a moment, later on a loaded machine, so they are read once they have begun and again
    // a second after, when all of them are in.
    int agent1Bindings() {
        eventually([&] { return bindingsAfterLastSave(m_world.log(u"kamailio.log"_s), u"agent1"_s) > 0; }, 10000);
        QTest::qWait(1000);
        return bindingsAfterLastSave(m_world.log(u"kamailio.log"_s), u"agent1"_s);
    }
    static int count(const QString &text, const QString &what) { return JobSteps::count(text, what); }
    int historyCount() { return m_steps.historyCount(); }

    // A connected call to the demo number hung up and its outcome saved with the first outcome.
    void callAndSaveOutcome() {
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        m_steps.hangUp();
        QVERIFY2(m_steps.saveOutcome(), qPrintable(m_world.screenText(u"main"_s)));
    }

    // Whether the main page shows within four minutes; if not, the world's logs go to the output
    // in full (a failure's message is cut at a thousand characters, and initTestCase has no
    // cleanup() to print them).
    bool mainPageShown() {
        if (eventually([&] { return m_world.shown(u"mainPage"_s); }, 240000))
            return true;
        qWarning().noquote() << m_world.diagnostics() << u"\n--- main\n"_s + m_world.screenText(u"main"_s);
        return false;
    }

    // The main page with the dialer, and the line's binding at kamailio newer than `saved`.
    void signedInAndRegistered(int saved) {
        QVERIFY2(mainPageShown(), "the main page did not show");
        QVERIFY2(eventually([&] { return count(m_world.log(u"kamailio.log"_s), Agent1Saved) > saved; }, 120000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_scenarioDir.isValid());
        const QString scenario = m_scenarioDir.filePath(u"faults.json"_s);
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QJsonArray rules{
            QJsonObject{{u"method"_s, u"POST"_s}, {u"path"_s, OutcomePath}, {u"times"_s, ServerErrors},
                        {u"answer"_s, QJsonObject{{u"status"_s, 500}, {u"json"_s, QJsonObject{{u"error"_s, u"internal"_s}}}}}},
            QJsonObject{{u"method"_s, u"POST"_s}, {u"path"_s, OutcomePath}, {u"times"_s, 1}, {u"passThrough"_s, true},
                        {u"answer"_s, QJsonObject{{u"delayMs"_s, SlowAnswerMs}}}},
        };
        file.write(QJsonDocument(QJsonObject{{u"demo"_s, true}, {u"script"_s, rules}}).toJson());
        file.close();
        m_world.setSimScenario(scenario);
        QString error;
        const bool started = m_world.start(u"agent1"_s, &error);
        if (!started)
            qWarning().noquote() << error;
        QVERIFY2(started, qPrintable(error.left(500)));
        signedInAndRegistered(0);
    }

    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }

    void cleanup() {
        ++m_rowsRun;
        // A row that failed half-way leaves the world as the next one needs it.
        if (m_kamailioStopped && m_world.controlAndWait(u"start kamailio"_s, u"kamailio started."_s, 120000))
            m_kamailioStopped = false;
        if (m_linkDown && m_world.controlAndWait(u"link up"_s, u"The link is up."_s))
            m_linkDown = false;
        if (!m_stoppedEdge.isEmpty() &&
            m_world.controlAndWait(u"start edge "_s + m_stoppedEdge, u"Edge %1 started."_s.arg(m_stoppedEdge), 120000))
            m_stoppedEdge.clear();
        if (m_programKilled && m_world.controlAndWait(u"start program"_s, u"The program started again."_s)) {
            m_programKilled = false;
            QString error;
            m_world.reconnect(&error);
        }
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << m_world.diagnostics();
            for (const QString &window : {u"callsWindow"_s, u"main"_s})
                qWarning().noquote() << u"--- %1\n"_s.arg(window) + m_world.screenText(window);
        }
        m_steps.endCallsShown();
    }

    // The platform fails the first outcome twice with 500, then answers it too late (it records
    // it, the program has given up), then answers again; meanwhile more calls end and their
    // outcomes wait behind it. Each outcome is recorded once, in the order they were saved, and
    // the first was sent again after each failure.
    void platformFailsWhileOutcomesWait() {
        QElapsedTimer sinceFirstSave;
        for (int i = 0; i < QueuedCalls; ++i) {
            if (i == 1)
                sinceFirstSave.start();
            callAndSaveOutcome();
            if (QTest::currentTestFailed())
                return;
        }
        QStringList posts = outcomePosts(m_world.log(u"sim-requests.log"_s));
        QVERIFY2(!posts.isEmpty(), qPrintable(m_world.log(u"sim-requests.log"_s).right(2000)));
        // Not all delivered yet: the first is still being refused or waited for.
        QVERIFY2(recordedCalls(m_world.log(u"sim-outcomes.log"_s)).size() < QueuedCalls,
                 qPrintable(m_world.log(u"sim-outcomes.log"_s)));
        QVERIFY2(eventually([&] { return recordedCalls(m_world.log(u"sim-outcomes.log"_s)).size() >= QueuedCalls; },
                            300000),
                 qPrintable(m_world.log(u"sim-requests.log"_s).right(3000)));
        qInfo().noquote() << "All" << QueuedCalls << "outcomes recorded" << sinceFirstSave.elapsed() / 1000
                          << "s after the first was saved";
        // A late duplicate would come after the slow answer's time: waited for, then counted.
        QTest::qWait(SlowAnswerMs);
        const QStringList recorded = recordedCalls(m_world.log(u"sim-outcomes.log"_s));
        posts = outcomePosts(m_world.log(u"sim-requests.log"_s));
        QStringList saved;
        for (const QString &id : posts)
            if (!saved.contains(id))
                saved << id;
        QCOMPARE(saved.size(), QueuedCalls);
        QCOMPARE(recorded, saved);
        // The first outcome: two server errors, the slow answer, then the resend that got through.
        QVERIFY2(posts.count(saved.first()) >= ServerErrors + 2, qPrintable(posts.join(u' ')));
        qInfo().noquote() << "Posts per outcome:" << posts.count(saved.at(0)) << posts.count(saved.at(1))
                          << posts.count(saved.at(2));
    }

    // The registrar stopped: the line shows it is not connected, a call placed meanwhile is
    // refused with the reason in words, not dropped silently; started again, the line registers
    // anew by itself, shows so, and a call goes through.
    void registrarGoneAndBack() {
        const int saved = count(m_world.log(u"kamailio.log"_s), Agent1Saved);
        const QString registered = m_world.text(u"presenceStatusText"_s);
        QVERIFY(!registered.isEmpty());
        QVERIFY2(m_world.controlAndWait(u"stop kamailio"_s, u"kamailio stopped."_s), qPrintable(m_world.diagnostics()));
        m_kamailioStopped = true;
        QVERIFY2(eventually([&] { return m_world.text(u"presenceStatusText"_s) != registered; }, 120000),
                 qPrintable(m_world.text(u"presenceStatusText"_s)));
        m_steps.dial(m_world.demoNumber());
        static const QRegularExpression refusal(u"Couldn't place the call: [^|\\n]*\\w"_s);
        QString seen;
        QVERIFY2(eventually([&] {
            seen = m_world.screenText(u"main"_s);
            return seen.contains(refusal);
        }, 60000), qPrintable(seen));
        qInfo().noquote() << "Refused while the registrar was away:" << refusal.match(seen).captured(0)
                          << "- the line showed" << m_world.text(u"presenceStatusText"_s);

        QElapsedTimer away;
        away.start();
        QVERIFY2(m_world.controlAndWait(u"start kamailio"_s, u"kamailio started."_s, 120000),
                 qPrintable(m_world.diagnostics()));
        m_kamailioStopped = false;
        QVERIFY2(eventually([&] { return count(m_world.log(u"kamailio.log"_s), Agent1Saved) > saved; }, 180000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        qInfo().noquote() << "Registered again" << away.elapsed() / 1000 << "s after the registrar was started again";
        QVERIFY2(eventually([&] { return m_world.text(u"presenceStatusText"_s) == registered; }, 60000),
                 qPrintable(m_world.text(u"presenceStatusText"_s)));
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        m_steps.hangUp();
        QVERIFY2(m_steps.saveOutcome(), qPrintable(m_world.screenText(u"main"_s)));
        qInfo().noquote() << "The program's CPU afterwards, between calls:"
                          << JobSteps::cpuPercentOver(m_world.pidOf(u"rururarezov"_s), 5000) << "% of a core";
    }

    // The link drops for 30 s (the host interface down: the program is off the network), while
    // idle and during a call. The line shows it is not connected; once the link is back it
    // registers again by itself, and kamailio holds one binding for it, not one per flow. A
    // call either survives (it can still be hung up) or ends with its reason shown.
    void linkDrops_data() {
        QTest::addColumn<bool>("inCall");
        QTest::newRow("idle") << false;
        QTest::newRow("during a call") << true;
    }
    void linkDrops() {
        QFETCH(bool, inCall);
        const QString registered = m_world.text(u"presenceStatusText"_s);
        QVERIFY(!registered.isEmpty());
        if (inCall) {
            m_steps.callConnected(m_world.demoNumber());
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(m_world.controlAndWait(u"link down"_s, u"The link is down."_s), qPrintable(m_world.diagnostics()));
        m_linkDown = true;
        QVERIFY2(eventually([&] { return m_world.text(u"presenceStatusText"_s) != registered; }, 60000),
                 qPrintable(m_world.text(u"presenceStatusText"_s)));
        const QString away = m_world.text(u"presenceStatusText"_s);
        QTest::qWait(LinkDownMs);
        const int saved = count(m_world.log(u"kamailio.log"_s), Agent1Saved);
        QVERIFY2(m_world.controlAndWait(u"link up"_s, u"The link is up."_s), qPrintable(m_world.diagnostics()));
        m_linkDown = false;
        QElapsedTimer back;
        back.start();
        QVERIFY2(eventually([&] { return count(m_world.log(u"kamailio.log"_s), Agent1Saved) > saved; }, 120000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        QVERIFY2(eventually([&] { return m_world.text(u"presenceStatusText"_s) == registered; }, 60000),
                 qPrintable(m_world.text(u"presenceStatusText"_s)));
        qInfo().noquote() << "Link down 30 s" << (inCall ? "during a call" : "while idle") << "- the line showed" << away
                          << "- registered again" << back.elapsed() / 1000 << "s after the link came back";
        // One binding of agent1's: the last save lists what the address of record holds.
        QCOMPARE(agent1Bindings(), 1);
        if (!inCall)
            return;
        if (m_world.windowShown(u"callsWindow"_s) && m_world.enabled(u"endCallButton"_s)) {
            qInfo().noquote() << "The call survived the link's drop";
            m_steps.hangUp();
        } else {
            static const QRegularExpression ended(u"(Call ended|Couldn't|lost|failed|ended)"_s,
                                                  QRegularExpression::CaseInsensitiveOption);
            const QString seen = m_world.screenText(u"main"_s);
            QVERIFY2(seen.contains(ended), qPrintable(seen));
            qInfo().noquote() << "The call ended with:" << ended.match(seen).captured(0);
        }
        if (QTest::currentTestFailed())
            return;
        // Connected, the call asks for its outcome as any other.
        QVERIFY2(m_steps.saveOutcome(), qPrintable(m_world.screenText(u"main"_s)));
    }

    // The edge the line is registered at stops (its registrar gone, the other edge's still up):
    // the line fails over to the other pinned edge by itself and registers there, with one
    // binding, and shows so; a call then goes through that edge.
    void preferredEdgeDies() {
        const QString log = u"kamailio.log"_s;
        const QString first = edgeOfLastSave(m_world.log(log), u"agent1"_s);
        QVERIFY2(first == u"eu1"_s || first == u"us1"_s, qPrintable(m_world.log(log).right(2000)));
        const QString other = first == u"eu1"_s ? u"us1"_s : u"eu1"_s;
        const QString registered = m_world.text(u"presenceStatusText"_s);
        QVERIFY(!registered.isEmpty());
        const int saved = count(m_world.log(log), Agent1Saved);
        QVERIFY2(m_world.controlAndWait(u"stop edge "_s + first, u"Edge %1 stopped."_s.arg(first)), qPrintable(m_world.diagnostics()));
        m_stoppedEdge = first;
        QElapsedTimer away;
        away.start();
        QVERIFY2(eventually([&] {
            const QString now = m_world.log(log);
            return count(now, Agent1Saved) > saved && edgeOfLastSave(now, u"agent1"_s) == other;
        }, 300000), qPrintable(m_world.log(log).right(3000)));
        qInfo().noquote() << "Failed over from edge" << first << "to" << other << away.elapsed() / 1000
                          << "s after its registrar stopped";
        QCOMPARE(agent1Bindings(), 1);
        QVERIFY2(eventually([&] { return m_world.text(u"presenceStatusText"_s) == registered; }, 60000),
                 qPrintable(m_world.text(u"presenceStatusText"_s)));
        // The stopped edge is the line's no more: the call goes through the other one.
        callAndSaveOutcome();
    }

    // Killed with SIGKILL during a call and started again: the profile opens signed in, on the
    // main page, the line registers again from the keychain's secret, and the call is in the
    // history.
    void killedDuringACall() {
        // Counted from a history and a line the rows before leave as they were: CTest runs it in
        // a world of its own (tst_FaultsKilled runs "tst_Faults killedDuringACall").
        if (m_rowsRun > 0)
            QSKIP("runs in a demo world of its own: tst_FaultsKilled");
        int calls = -1;
        QVERIFY(eventually([&] { return (calls = historyCount()) >= 0; }, 30000));
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        const int saved = count(m_world.log(u"kamailio.log"_s), Agent1Saved);
        QVERIFY2(m_world.controlAndWait(u"kill program"_s, u"The program was killed."_s), qPrintable(m_world.diagnostics()));
        m_programKilled = true;
        QElapsedTimer sinceStart;
        sinceStart.start();
        QVERIFY2(m_world.controlAndWait(u"start program"_s, u"The program started again."_s), qPrintable(m_world.diagnostics()));
        m_programKilled = false;
        QString error;
        QVERIFY2(m_world.reconnect(&error), qPrintable(error.left(2000)));
        QVERIFY2(mainPageShown(), "the main page did not show");
        // Within two minutes of the start again, as it registers after any start.
        QVERIFY2(eventually([&] { return count(m_world.log(u"kamailio.log"_s), Agent1Saved) > saved; }, 120000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        qInfo().noquote() << "Registered again" << sinceStart.elapsed() / 1000 << "s after the start again";
        QVERIFY2(eventually([&] { return historyCount() > calls; }, 60000),
                 qPrintable(u"%1 calls before, %2 now\n"_s.arg(calls).arg(historyCount()) + m_world.screenText(u"main"_s)));
    }
};

int main(int argc, char *argv[]) {
    // The platform's row waits out retries of minutes on two loaded cores: QtTest's five-minute
    // watchdog would end it; every wait of the rows is bounded on its own.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Faults.moc"
