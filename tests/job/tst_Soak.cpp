// A shift of calls on the demo program in the demo world (signed in over TLS, SRTP to the peers):
// calls placed and taken in a loop through kamailio against the sipp peers, of every kind an
// agent meets: answered with a tone sent, busy, declined, unanswered, held and resumed,
// transferred, taken, one at a time; and four at once (one taken, three placed while it runs,
// each holding the one before); each with its outcome where the after-call form asks for one.
// It writes a table of figures (calls completed, failures by cause; the program's resident
// memory, descriptors and threads at the start and every 100 calls; its CPU between calls) and
// fails on a failed or lost call, a lost or doubled outcome, or growth past the bounds below.
// RURU_SOAK_SECONDS sets the shift's length (180 by default: the short form of the suite;
// scripts/soak runs the long form), RURU_SOAK_REPORT the file the table goes to.
#include "JobSteps.h"
#include "PeerTones.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {
const QString Agent1Saved = u"SAVED <sip:agent1@"_s;
const QString BusyNumber = u"+12125550186"_s;
const QString DecliningNumber = u"+12125550163"_s;
const QString RingingNumber = u"+12125550180"_s;
const QString Colleague = u"agent2"_s;

// Bounds on the program's growth from the end of the first round of calls (what it builds once,
// the first call window, the codecs, is in by then) to the end of the shift. The threads of Qt's
// thread pools are counted apart and not bounded here: a pool starts threads up to its cap (the
// global pool's is the number of cores) for a burst of tasks and ends each after 30 s without
// work, so their number at a sample says how busy the last half minute was, not what was left.
constexpr int MaxDescriptorGrowth = 16;
constexpr int MaxThreadGrowth = 8;
// The test build runs under AddressSanitizer, which keeps up to 256 MB of freed memory in its
// quarantine before reusing any: the bound allows that and 64 MB more.
constexpr qint64 MaxResidentGrowthKb = (256 + 64) * 1024;
constexpr int SampleEveryCalls = 100;
constexpr int IdleSampleMs = 5000; // the CPU between calls is measured over this pause

struct Usage {
    qint64 residentKb = -1;
    int descriptors = -1;
    int threads = -1;
    int poolThreads = -1; // of the threads, those of Qt's thread pools
    double idleCpuPercent = -1; // of one core, over the idle pause
};

QString readText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

qint64 statusField(const QString &status, const QString &field) {
    const auto match = QRegularExpression(u"^%1:\\s+(\\d+)"_s.arg(field), QRegularExpression::MultilineOption).match(status);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

Usage usageOf(qint64 pid) {
    Usage usage;
    const QString status = readText(u"/proc/%1/status"_s.arg(pid));
    usage.residentKb = statusField(status, u"VmRSS"_s);
    usage.threads = int(statusField(status, u"Threads"_s));
    usage.poolThreads = 0;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        usage.poolThreads += readText(tasks + u'/' + task + u"/comm"_s).trimmed() == u"Thread (pooled)"_s;
    usage.descriptors = int(QDir(u"/proc/%1/fd"_s.arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    return usage;
}
} // namespace

class TestSoak : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    // What the shift did, for the table and the checks.
    int m_calls = 0;
    int m_notConnected = 0;
    int m_outcomesSaved = 0;
    QMap<QString, int> m_completedByKind;
    QMap<QString, int> m_failuresByCause;
    QList<QPair<int, Usage>> m_samples;

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    QString since(const QString &log, qsizetype from) { return m_world.log(log).mid(from); }
    // The entries of the history list once it shows `expected` of them, or what it showed when
    // the time was out. The list shows its newest rows first (a window of some twenty) and more
    // each time it is scrolled to its end, so a shift's hundreds of calls are reached as a person
    // reaches them: the list walked down a row at a time with the arrow key.
    int historyCountReaching(int expected) {
        if (!m_world.ask({{u"op"_s, u"focus"_s}, {u"name"_s, u"callHistoryListView"_s}}).value(u"ok"_s).toBool())
            return m_steps.historyCount();
        QDeadlineTimer deadline(300000);
        int count = m_steps.historyCount();
        while (count >= 0 && count < expected && !deadline.hasExpired()) {
            m_world.key(u"Down"_s);
            count = m_steps.historyCount();
        }
        return count;
    }
    int notConnectedCount() {
        const auto match = QRegularExpression(u"Not connected \\((\\d+)\\)"_s).match(m_world.screenText(u"main"_s));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // The program's figures, with its CPU over an idle pause between calls.
    Usage sample() {
        const qint64 pid = m_world.pidOf(u"rururarezov"_s);
        const double cpu = JobSteps::cpuPercentOver(pid, IdleSampleMs);
        Usage usage = usageOf(pid);
        usage.idleCpuPercent = cpu;
        return usage;
    }

    // One call of each kind: an empty text when it went as that kind goes, else the cause.
    QString answeredWithTone() {
        const QString log = u"sipp/number-messages.log"_s;
        const qsizetype from = m_world.log(log).size();
        const qsizetype tonesFrom = PeerTones::recorded(m_world, u"number"_s);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return u"not connected"_s;
        if (!m_world.click(u"dtmfPadButton"_s) || !eventually([&] { return m_world.shown(u"dtmfPadPanel"_s); }, 10000) ||
            !m_world.click(u"numericPadKey5"_s, u"callsWindow"_s))
            return u"keypad not reached"_s;
        if (!eventually([&] { return PeerTones::received(m_world, u"number"_s, tonesFrom).contains(u'5'); }, 20000))
            return u"tone not received"_s;
        m_world.key(u"Escape"_s, u"dtmfPadPanel"_s);
        return hangUpAndSave(log, from);
    }

    QString heldAndResumed() {
        const QString log = u"sipp/number-messages.log"_s;
        const qsizetype from = m_world.log(log).size();
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return u"not connected"_s;
        if (!m_world.click(u"pauseButton"_s) || !eventually([&] { return since(log, from).contains(u"a=sendonly"_s); }))
            return u"hold not offered"_s;
        const int offers = JobSteps::count(since(log, from), u"a=sendrecv"_s);
        if (!eventually([&] { return m_world.enabled(u"pauseButton"_s); }) || !m_world.click(u"pauseButton"_s) ||
            !eventually([&] { return JobSteps::count(since(log, from), u"a=sendrecv"_s) > offers; }))
            return u"resume not offered"_s;
        return hangUpAndSave(log, from);
    }

    QString transferred() {
        const QString log = u"sipp/number-messages.log"_s;
        const qsizetype from = m_world.log(log).size();
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return u"not connected"_s;
        if (!eventually([&] { return m_world.enabled(u"transferCallButton"_s); }) || !m_world.click(u"transferCallButton"_s) ||
            !eventually([&] { return m_world.shown(u"transferTargetInput"_s); }, 10000) ||
            !m_world.typeInto(u"transferTargetInput"_s, Colleague) ||
            !eventually([&] { return m_world.enabled(u"blindTransferNowButton"_s); }, 20000) ||
            !m_world.click(u"blindTransferNowButton"_s))
            return u"transfer page not reached"_s;
        if (!eventually([&] { return since(log, from).contains(u"REFER sip:"_s) && since(log, from).contains(u"BYE sip:"_s); }))
            return u"transfer not completed"_s;
        if (!eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000))
            return u"call window left open"_s;
        return saved(60000) ? QString() : u"no outcome form"_s;
    }

    QString refused(const QString &number, const QString &reason) {
        m_steps.dial(number);
        if (QTest::currentTestFailed())
            return u"not dialled"_s;
        if (!eventually([&] {
                return (m_world.screenText(u"callsWindow"_s) + m_world.screenText(u"main"_s)).contains(reason, Qt::CaseInsensitive);
            }, 30000))
            return u"no \"%1\" shown"_s.arg(reason);
        ++m_notConnected;
        return afterEnd();
    }

    QString unanswered() {
        const QString log = u"sipp/ringer-messages.log"_s;
        const int cancels = JobSteps::count(m_world.log(log), u"CANCEL sip:"_s);
        m_steps.dial(RingingNumber);
        if (QTest::currentTestFailed())
            return u"not dialled"_s;
        if (!eventually([&] { return m_world.shown(u"ringingIndicator"_s); }, 20000))
            return u"did not ring"_s;
        QTest::qWait(2000);
        if (!m_world.click(u"endCallButton"_s) ||
            !eventually([&] { return JobSteps::count(m_world.log(log), u"CANCEL sip:"_s) > cancels; }))
            return u"not cancelled"_s;
        ++m_notConnected;
        return afterEnd();
    }

    // The demo number's call answered; hung up and its outcome saved when `andEnd`.
    QString taken(bool andEnd = true) {
        if (!m_world.control(u"ring"_s))
            return u"the demo number could not be asked to call"_s;
        if (!eventually([&] { return m_world.windowShown(u"callsWindow"_s) && m_world.shown(u"acceptCallButton"_s); }))
            return u"did not ring"_s;
        if (!m_world.click(u"acceptCallButton"_s) ||
            !eventually([&] { return !m_world.text(u"bigCallTimer"_s).isEmpty() && m_world.text(u"bigCallTimer"_s) != u"00:00"_s; }, 30000))
            return u"not connected"_s;
        if (!andEnd)
            return {};
        if (!eventually([&] { return m_world.enabled(u"endCallButton"_s); }) || !m_world.click(u"endCallButton"_s))
            return u"not hung up"_s;
        if (!eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000))
            return u"call window left open"_s;
        return saved(10000) || !m_world.shown(u"afterCallPanel"_s) ? QString() : u"outcome not saved"_s;
    }

    // The calls the call window lists, and how many of them are held; -1 while the list cannot
    // be read.
    QPair<int, int> listedAndHeld() {
        if (!m_world.shown(u"callListView"_s))
            return {-1, -1};
        const int listed = m_world.property(u"callListView"_s, u"count"_s).toInt(-1);
        int held = 0;
        for (const QString &line : m_world.texts(u"callsWindow"_s))
            if (line.startsWith(u"callListState: "_s) && line.section(u" | "_s, 0, 0).contains(u"paused"_s, Qt::CaseInsensitive))
                ++held;
        return {listed, held};
    }

    // Clicks the item once it has stopped moving: the side panel slides its pages in, and a
    // click aimed at where a button was lands beside it.
    bool clickWhenStill(const QString &name) {
        QRectF last;
        if (!eventually([&] {
                const QRectF now = m_world.rect(name);
                const bool still = !now.isEmpty() && now == last;
                last = now;
                return still;
            }, 10000))
            return false;
        return m_world.click(name, u"callsWindow"_s);
    }

    // The call window's list of calls in view (the side panel shows another page, or none,
    // after a call was placed from it). The list button is a toggle, and the window opens the
    // list itself when its second call arrives, which comes from the SDK thread some time after
    // the call key: the button is pressed only while it is off and has stopped moving, each
    // time the list is looked for, so that a press which crossed the window's own opening (and
    // closed the list again) is made good by the next one. While a new call rings the dock has
    // no list button: it shows once the call connects (a minute for that, and ten seconds more).
    bool callListShown() {
        QRectF last;
        return eventually([&] {
            if (m_world.shown(u"callListView"_s))
                return true;
            const QRectF now = m_world.rect(u"callListButton"_s);
            const bool still = !now.isEmpty() && now == last;
            last = now;
            if (still && m_world.enabled(u"callListButton"_s) && !m_world.property(u"callListButton"_s, u"checked"_s).toBool())
                m_world.click(u"callListButton"_s, u"callsWindow"_s);
            return false;
        }, 70000);
    }

    // A call placed from the call window's new-call page: its keypad opened, the number typed,
    // then the keypad's call key. Empty when it was placed, else what went wrong.
    QString placeFromNewCallPage(const QString &number) {
        if (!m_world.click(u"newCallButton"_s, u"callsWindow"_s) ||
            !eventually([&] { return m_world.shown(u"newCallSearchBarDialerButton"_s); }, 10000))
            return u"no new-call page"_s;
        if (!clickWhenStill(u"newCallSearchBarDialerButton"_s) ||
            !eventually([&] { return m_world.shown(u"numericPadCallButton"_s); }, 10000))
            return u"no keypad on the new-call page"_s;
        if (!m_world.typeInto(u"newCallSearchBarInput"_s, number) ||
            !eventually([&] { return m_world.property(u"newCallSearchBar"_s, u"text"_s).toString() == number; }, 10000))
            return u"the number not typed (\"%1\")"_s.arg(m_world.property(u"newCallSearchBar"_s, u"text"_s).toString());
        if (!clickWhenStill(u"numericPadCallButton"_s))
            return u"the keypad's call key not pressed"_s;
        return {};
    }

    // A call handed to the running program by another one (a click-to-call link, a second start
    // with "call sip-address=..."), as the launcher's "call ADDRESS" line does.
    QString placeByCommand(const QString &number) {
        return m_world.controlAndWait(u"call "_s + number, u"Calling %1 from the program."_s.arg(number), 30000)
                   ? QString()
                   : u"the program took no call command"_s;
    }

    // Four calls at once: the demo number's call taken, then three calls to it placed (twice from
    // the call window's new-call page, then one handed over by another program), each putting
    // the one going on on hold; then each ended in turn from the window (a held one comes back),
    // its outcome saved where the form asks.
    QString fourAtOnce() {
        const QString log = u"sipp/number-messages.log"_s;
        const qsizetype from = m_world.log(log).size();
        const QString cause = taken(false);
        if (!cause.isEmpty())
            return cause;
        for (int calls = 2; calls <= 4; ++calls) {
            const QString placed = calls <= 3 ? placeFromNewCallPage(m_world.demoNumber()) : placeByCommand(m_world.demoNumber());
            if (!placed.isEmpty())
                return u"call %1: %2"_s.arg(calls).arg(placed);
            if (!eventually([&] { return !m_world.shown(u"newCallPanel"_s); }, 30000) || !callListShown())
                return u"call %1: no call list"_s.arg(calls);
            // Connected: the window's call (the new one) can be held, every other one is.
            if (!eventually([&] { return listedAndHeld() == qMakePair(calls, calls - 1) && m_world.enabled(u"pauseButton"_s); }))
                return u"call %1 not connected with the others held (%2 listed, %3 held)"_s.arg(calls)
                    .arg(listedAndHeld().first).arg(listedAndHeld().second);
        }
        // The demo number took the three calls, each a dialog of its own.
        static const QRegularExpression callId(u"^Call-ID:\\s*(\\S+)"_s, QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        QSet<QString> dialogs;
        for (auto it = callId.globalMatch(since(log, from)); it.hasNext();)
            dialogs << it.next().captured(1);
        if (dialogs.size() < 3)
            return u"%1 calls reached the demo number"_s.arg(dialogs.size());
        for (int left = 3; left >= 0; --left) {
            if (!eventually([&] { return m_world.enabled(u"endCallButton"_s); }) || !m_world.click(u"endCallButton"_s, u"callsWindow"_s))
                return u"%1 calls left: not hung up"_s.arg(left + 1);
            if (left == 0)
                break;
            if (!eventually([&] { return !callListShown() || listedAndHeld().first == left; }, 30000) || !callListShown())
                return u"%1 calls left: the call did not end"_s.arg(left + 1);
            // The three placed calls ask for their outcome; a saved one is counted once.
            if (m_world.shown(u"afterCallPanel"_s) || eventually([&] { return m_world.shown(u"afterCallPanel"_s); }, 10000)) {
                if (!saved(10000))
                    return u"%1 calls left: outcome not saved"_s.arg(left);
            }
            // A held call comes back, and the window shows it.
            if (!eventually([&] { return listedAndHeld() == qMakePair(left, left - 1) && m_world.enabled(u"pauseButton"_s); }))
                return u"%1 calls left: none resumed (%2 held)"_s.arg(left).arg(listedAndHeld().second);
        }
        if (!eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000))
            return u"call window left open"_s;
        if (m_world.shown(u"afterCallPanel"_s) || eventually([&] { return m_world.shown(u"afterCallPanel"_s); }, 10000))
            return saved(10000) ? QString() : u"outcome not saved"_s;
        return {};
    }

    QString hangUpAndSave(const QString &log, qsizetype from) {
        m_steps.hangUp();
        if (QTest::currentTestFailed())
            return u"not hung up"_s;
        if (!eventually([&] { return since(log, from).contains(u"BYE sip:"_s); }))
            return u"no BYE at the peer"_s;
        return saved(60000) ? QString() : u"no outcome form"_s;
    }

    // After a call that did not connect: its outcome saved when the form asks for one.
    QString afterEnd() {
        if (!eventually([&] { return !m_world.windowShown(u"callsWindow"_s) || !m_world.enabled(u"endCallButton"_s); }, 30000))
            return u"call window left open"_s;
        m_steps.endCallsShown();
        if (m_world.shown(u"afterCallPanel"_s) && !saved(10000))
            return u"outcome not saved"_s;
        return {};
    }

    bool saved(int timeoutMs) {
        if (!m_steps.saveOutcome(timeoutMs))
            return false;
        ++m_outcomesSaved;
        return true;
    }

    // The figures as a Markdown table, printed and written to the report file.
    void writeFigures(qint64 seconds) {
        QString table = u"| calls | resident memory (MB) | descriptors | threads (of them pooled) | CPU between calls (%% of a core) |\n|---|---|---|---|---|\n"_s;
        table.replace(u"%%"_s, u"%"_s);
        for (const auto &[calls, usage] : m_samples)
            table += u"| %1 | %2 | %3 | %4 (%5) | %6 |\n"_s.arg(calls)
                         .arg(double(usage.residentKb) / 1024.0, 0, 'f', 1)
                         .arg(usage.descriptors)
                         .arg(usage.threads)
                         .arg(usage.poolThreads)
                         .arg(usage.idleCpuPercent, 0, 'f', 2);
        QString kinds;
        for (auto it = m_completedByKind.cbegin(); it != m_completedByKind.cend(); ++it)
            kinds += u"%1 %2, "_s.arg(it.value()).arg(it.key());
        QString failures;
        for (auto it = m_failuresByCause.cbegin(); it != m_failuresByCause.cend(); ++it)
            failures += u"%1 %2, "_s.arg(it.value()).arg(it.key());
        const QString report = u"Shift of %1 s: %2 calls completed (%3), %4 failed%5; %6 outcomes saved.\n\n%7"_s
                                   .arg(seconds)
                                   .arg(std::accumulate(m_completedByKind.cbegin(), m_completedByKind.cend(), 0))
                                   .arg(kinds.chopped(qMin<qsizetype>(2, kinds.size())))
                                   .arg(std::accumulate(m_failuresByCause.cbegin(), m_failuresByCause.cend(), 0))
                                   .arg(failures.isEmpty() ? QString() : u" (%1)"_s.arg(failures.chopped(2)))
                                   .arg(m_outcomesSaved)
                                   .arg(table);
        qInfo().noquote() << "\n" + report;
        const QString path = qEnvironmentVariable("RURU_SOAK_REPORT", QStringLiteral(RURU_BUILD_DIR) + u"/soak-figures.md"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(report.toUtf8());
    }

private slots:
    void initTestCase() {
        QString error;
        const bool started = m_world.start(u"agent1"_s, &error);
        if (!started)
            qWarning().noquote() << error;
        QVERIFY2(started, qPrintable(error.left(500)));
        QVERIFY2(eventually([&] { return m_world.shown(u"mainPage"_s); }, 240000), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] { return JobSteps::count(m_world.log(u"kamailio.log"_s), Agent1Saved) > 0; }, 120000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }));
        QVERIFY(m_world.pidOf(u"rururarezov"_s) > 0);
    }

    void cleanupTestCase() { m_world.stop(); }

    // The shift, call after call; then what it left: every call in the history, counted as
    // not connected where it did not connect, every outcome at the platform once, and the
    // program no bigger than the bounds allow.
    void shiftOfCalls() {
        const qint64 seconds = qEnvironmentVariableIntValue("RURU_SOAK_SECONDS") > 0
                                   ? qEnvironmentVariableIntValue("RURU_SOAK_SECONDS")
                                   : 180;
        const int historyBefore = m_steps.historyCount();
        const int notConnectedBefore = notConnectedCount();
        QVERIFY(historyBefore >= 0 && notConnectedBefore >= 0);
        const qsizetype outcomesBefore = m_world.log(u"sim-outcomes.log"_s).count(u'\n');
        struct Kind {
            QString name;
            int calls; // the calls one round of it places or takes
            std::function<QString()> run;
        };
        const QList<Kind> kinds{
            {u"answered with a tone"_s, 1, [this] { return answeredWithTone(); }},
            {u"busy"_s, 1, [this] { return refused(BusyNumber, u"Busy"_s); }},
            {u"held and resumed"_s, 1, [this] { return heldAndResumed(); }},
            {u"declined"_s, 1, [this] { return refused(DecliningNumber, u"Rejected"_s); }},
            {u"transferred"_s, 1, [this] { return transferred(); }},
            {u"unanswered"_s, 1, [this] { return unanswered(); }},
            {u"taken"_s, 1, [this] { return taken(); }},
            {u"four at once"_s, 4, [this] { return fourAtOnce(); }},
        };
        m_samples.append({0, sample()});
        Usage warm;
        QElapsedTimer shift;
        shift.start();
        for (qsizetype round = 0; shift.elapsed() < seconds * 1000 || round < kinds.size(); ++round) {
            const Kind &kind = kinds.at(round % kinds.size());
            const QString cause = kind.run();
            const int before = m_calls;
            m_calls += kind.calls;
            if (cause.isEmpty() && !QTest::currentTestFailed())
                m_completedByKind[kind.name] += kind.calls;
            else
                ++m_failuresByCause[kind.name + u": "_s + (cause.isEmpty() ? u"step failed"_s : cause)];
            if (QTest::currentTestFailed() || !cause.isEmpty()) {
                // What the screens showed, then the next call from a clean state.
                qWarning().noquote() << kind.name << cause << m_world.screenText(u"callsWindow"_s).right(1500)
                                     << u"\n--- main\n"_s + m_world.screenText(u"main"_s).right(1500) << m_world.diagnostics().right(4000)
                                     << u"\n--- kamailio.log (tail)\n"_s + m_world.log(u"kamailio.log"_s).right(4000);
                m_steps.endCallsShown();
                break;
            }
            if (round + 1 == kinds.size())
                warm = usageOf(m_world.pidOf(u"rururarezov"_s));
            if (m_calls / SampleEveryCalls > before / SampleEveryCalls)
                m_samples.append({m_calls, sample()});
        }
        if (m_samples.last().first != m_calls)
            m_samples.append({m_calls, sample()});
        writeFigures(shift.elapsed() / 1000);
        QVERIFY2(m_failuresByCause.isEmpty(), qPrintable(m_failuresByCause.keys().join(u"; "_s)));

        // Nothing of the shift lost: each call in the history, each outcome at the platform once.
        const int inHistory = historyCountReaching(historyBefore + m_calls);
        QVERIFY2(inHistory == historyBefore + m_calls,
                 qPrintable(u"%1 in the history, %2 + %3 calls"_s.arg(inHistory).arg(historyBefore).arg(m_calls)));
        QVERIFY2(eventually([&] { return notConnectedCount() == notConnectedBefore + m_notConnected; }, 30000),
                 qPrintable(u"%1 not connected, %2 + %3 expected"_s.arg(notConnectedCount()).arg(notConnectedBefore).arg(m_notConnected)));
        QVERIFY2(eventually([&] { return m_world.log(u"sim-outcomes.log"_s).count(u'\n') - outcomesBefore >= m_outcomesSaved; }, 120000),
                 qPrintable(m_world.log(u"sim-outcomes.log"_s)));
        QStringList recorded;
        for (const QString &line : m_world.log(u"sim-outcomes.log"_s).split(u'\n', Qt::SkipEmptyParts))
            recorded << line.section(u' ', 0, 0);
        recorded = recorded.mid(outcomesBefore);
        QCOMPARE(recorded.size(), m_outcomesSaved);
        QCOMPARE(QSet<QString>(recorded.cbegin(), recorded.cend()).size(), m_outcomesSaved);

        // No growth past the bounds from the end of the first round.
        const Usage last = m_samples.last().second;
        QVERIFY2(last.descriptors - warm.descriptors <= MaxDescriptorGrowth,
                 qPrintable(u"descriptors %1 -> %2"_s.arg(warm.descriptors).arg(last.descriptors)));
        QVERIFY2((last.threads - last.poolThreads) - (warm.threads - warm.poolThreads) <= MaxThreadGrowth,
                 qPrintable(u"threads %1 (%2 pooled) -> %3 (%4 pooled)"_s.arg(warm.threads).arg(warm.poolThreads).arg(last.threads)
                                .arg(last.poolThreads)));
        QVERIFY2(last.residentKb - warm.residentKb <= MaxResidentGrowthKb,
                 qPrintable(u"resident %1 kB -> %2 kB"_s.arg(warm.residentKb).arg(last.residentKb)));
    }
};

int main(int argc, char *argv[]) {
    // The shift runs for minutes (hours in its long form); every wait of it is bounded on its own.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(
            (qMax(180, qEnvironmentVariableIntValue("RURU_SOAK_SECONDS")) + 1800) * 1000));
    QCoreApplication app(argc, argv);
    TestSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Soak.moc"
