// A shift of calls on the demo program in the demo world (signed in over TLS, SRTP to the peers,
// chat on): calls placed and taken in a loop through kamailio against the sipp peers, of every
// kind an agent meets: answered with a tone sent, busy, declined, unanswered, held and resumed,
// transferred at once, taken, one at a time; four at once (one taken, three placed while it
// runs, each holding the one before); transferred after calling the target first; a conference
// of three; two calls whose outcomes are saved while the platform refuses them, then recorded
// once it answers again; a message sent during a call and its reply; and a supervisor's turn on
// the same program (the agent signs out, the supervisor listens to the agent, whispers, joins,
// and the agent signs in again); each with its outcome where the after-call form asks for one.
// It writes a table of figures (calls completed, failures by cause; the program's resident
// memory, descriptors and threads at the start and every 100 calls; its CPU between calls) and
// fails on a failed or lost call, a lost or doubled outcome, a lost message, or growth past the
// bounds below.
// RURU_SOAK_SECONDS sets the shift's length (180 by default: the short form of the suite;
// scripts/soak runs the long form), RURU_SOAK_REPORT the file the table goes to, RURU_SOAK_KINDS
// the kinds of call of a focused shift (names of the table, comma-separated). A failed step
// keeps the world's logs (the program's, the peers', kamailio's) and a render of each window
// shown at the failure (JobWorld::keepFailure).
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

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
const QString Agent1Saved = u"SAVED <sip:agent1@"_s;
const QString BusyNumber = u"+12125550186"_s;
const QString DecliningNumber = u"+12125550163"_s;
const QString RingingNumber = u"+12125550180"_s;
const QString Colleague = u"agent2"_s;
const QString NumberLog = u"sipp/number-messages.log"_s;
const QString Agent = u"agent1"_s;
const QString Supervisor = u"sup1"_s;
const QString SupervisionTarget = u"spy-agent1"_s;
const QString ChatPeerLog = u"sipp/chat-messages.log"_s;
// What the demo number's chat peer answers every message with.
const QString ChatReply = u"Got it, thanks! The demo number read your message."_s;
// The calls placed while the platform fails outcomes.
constexpr int CallsWhilePlatformFails = 2;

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
    // Since the agent last signed in (signing out removes the line's history with it): the
    // history's rows and "Not connected" count then, and the calls since.
    int m_spanHistoryBefore = 0;
    int m_spanNotConnectedBefore = 0;
    int m_spanRows = 0;
    int m_notConnected = 0;
    int m_historyRowsChecked = 0;
    int m_outcomesSaved = 0;
    QMap<QString, int> m_completedByKind;
    QMap<QString, int> m_failuresByCause;
    int m_supervisions = 0;
    int m_messagesSent = 0;
    int m_repliesReceived = 0;
    QStringList m_sentTexts;
    bool m_platformFailing = false;
    qsizetype m_outcomesBefore = 0; // the platform's records before the shift
    QSet<QString> m_refusedOutcomes; // the calls whose outcomes the failing platform refused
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

    // The history and its "Not connected" count as the agent finds them at sign-in.
    bool startSpan() {
        m_spanHistoryBefore = m_steps.historyCount();
        m_spanNotConnectedBefore = notConnectedCount();
        m_spanRows = 0;
        m_notConnected = 0;
        return m_spanHistoryBefore >= 0 && m_spanNotConnectedBefore >= 0;
    }
    // Every call since the agent signed in is in the history, counted as not connected where it
    // did not connect: empty when so, else what was found.
    QString historyKeptSinceSignIn() {
        const int expected = m_spanHistoryBefore + m_spanRows;
        const int inHistory = historyCountReaching(expected);
        if (inHistory != expected)
            return u"%1 in the history, %2 + %3 calls"_s.arg(inHistory).arg(m_spanHistoryBefore).arg(m_spanRows);
        if (!eventually([&] { return notConnectedCount() == m_spanNotConnectedBefore + m_notConnected; }, 30000))
            return u"%1 not connected, %2 + %3 expected"_s.arg(notConnectedCount()).arg(m_spanNotConnectedBefore).arg(m_notConnected);
        m_historyRowsChecked += m_spanRows;
        return {};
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

    // Four calls at once: the demo number's call taken, then three calls placed (from the call
    // window's new-call page to the demo number and to the colleague's line, then one to the
    // demo number handed over by another program), each putting the one going on on hold; then
    // each ended in turn from the window (a held one comes back), its outcome saved where the
    // form asks. The window's latch holds a number while a call it placed to it rings or talks:
    // its new-call page calls two numbers, and the hand-over goes through the program's own
    // dispatch.
    QString fourAtOnce() {
        const QString log = u"sipp/number-messages.log"_s;
        const QString colleagueLog = u"sipp/colleague-messages.log"_s;
        const qsizetype from = m_world.log(log).size();
        const qsizetype colleagueFrom = m_world.log(colleagueLog).size();
        const QString cause = taken(false);
        if (!cause.isEmpty())
            return cause;
        for (int calls = 2; calls <= 4; ++calls) {
            const QString placed = calls == 2 ? placeFromNewCallPage(m_world.demoNumber())
                                   : calls == 3 ? placeFromNewCallPage(Colleague)
                                                : placeByCommand(m_world.demoNumber());
            if (!placed.isEmpty())
                return u"call %1: %2"_s.arg(calls).arg(placed);
            if (!eventually([&] { return !m_world.shown(u"newCallPanel"_s); }, 30000) || !callListShown())
                return u"call %1: no call list"_s.arg(calls);
            // Connected: the window's call (the new one) can be held, every other one is.
            if (!eventually([&] { return listedAndHeld() == qMakePair(calls, calls - 1) && m_world.enabled(u"pauseButton"_s); }))
                return u"call %1 not connected with the others held (%2 listed, %3 held)"_s.arg(calls)
                    .arg(listedAndHeld().first).arg(listedAndHeld().second);
        }
        // The demo number took its two placed calls and the colleague the other, each a dialog of
        // its own (the call taken came from another peer).
        static const QRegularExpression callId(u"^Call-ID:\\s*(\\S+)"_s, QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        QSet<QString> dialogs;
        for (auto it = callId.globalMatch(since(log, from)); it.hasNext();)
            dialogs << it.next().captured(1);
        if (dialogs.size() < 2)
            return u"%1 calls reached the demo number"_s.arg(dialogs.size());
        QSet<QString> colleagueDialogs;
        for (auto it = callId.globalMatch(since(colleagueLog, colleagueFrom)); it.hasNext();)
            colleagueDialogs << it.next().captured(1);
        if (colleagueDialogs.isEmpty())
            return u"no call reached the colleague"_s;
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

    // Saves each after-call form that shows now or within a few seconds (a call whose transfer
    // or conference ended more than one call asks for each); false when one did not save.
    bool formsSaved() {
        for (int forms = 0; forms < 4; ++forms) {
            if (!m_world.shown(u"afterCallPanel"_s) && !eventually([&] { return m_world.shown(u"afterCallPanel"_s); }, 8000))
                return true;
            if (!saved(20000))
                return false;
        }
        return true;
    }

    // A call to the demo number handed on after calling the target first (the demo number again,
    // the one number of the world that answers): the consult call connects with the first held,
    // the transfer is completed, the REFER names the consult call to replace, and both calls end.
    QString attendedTransfer() {
        const qsizetype from = m_world.log(NumberLog).size();
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return u"not connected"_s;
        if (!eventually([&] { return m_world.enabled(u"transferCallButton"_s); }) || !m_world.click(u"transferCallButton"_s) ||
            !eventually([&] { return m_world.shown(u"transferTargetInput"_s); }, 10000) ||
            !m_world.typeInto(u"transferTargetInput"_s, m_world.demoNumber()) ||
            !eventually([&] { return m_world.enabled(u"attendedCallFirstButton"_s); }, 20000) ||
            !m_world.click(u"attendedCallFirstButton"_s))
            return u"transfer page not reached"_s;
        if (!eventually([&] {
                const QString messages = since(NumberLog, from);
                return JobSteps::count(messages, u"INVITE sip:"_s) >= 2 && messages.contains(u"a=sendonly"_s);
            }))
            return u"consult call not placed with the first held"_s;
        if (!eventually([&] { return m_world.enabled(u"transferCallButton"_s) && m_world.enabled(u"pauseButton"_s); }) ||
            !m_world.click(u"transferCallButton"_s) ||
            !eventually([&] { return m_world.enabled(u"completeTransferButton"_s); }, 20000) ||
            !m_world.click(u"completeTransferButton"_s))
            return u"transfer not completed from the window"_s;
        QString refer;
        if (!eventually([&] {
                const auto match = QRegularExpression(u"Refer-To:[^\\r\\n]*"_s).match(since(NumberLog, from));
                refer = match.hasMatch() ? match.captured(0) : QString();
                return !refer.isEmpty();
            }))
            return u"no REFER at the demo number"_s;
        if (!refer.contains(u"Replaces"_s, Qt::CaseInsensitive))
            return u"the REFER names no call to replace (%1)"_s.arg(refer);
        if (!eventually([&] { return JobSteps::count(since(NumberLog, from), u"BYE sip:"_s) >= 1; }))
            return u"transferred call not ended"_s;
        m_steps.endCallsShown();
        if (!eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000))
            return u"call window left open"_s;
        return formsSaved() ? QString() : u"outcome not saved"_s;
    }

    // Two calls to the demo number merged into a conference of three (the agent and both): the
    // second placed from Add call holds the first, Merge calls brings both into the group call,
    // then the agent ends it and both calls end at the peer.
    QString conferenceOfThree() {
        const qsizetype from = m_world.log(NumberLog).size();
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return u"not connected"_s;
        if (!eventually([&] { return m_world.enabled(u"newCallButton"_s); }) || !m_world.click(u"newCallButton"_s, u"callsWindow"_s) ||
            !eventually([&] { return m_world.shown(u"newCallSearchBarInput"_s); }, 20000) ||
            !m_world.typeInto(u"newCallSearchBarInput"_s, m_world.demoNumber()) ||
            !eventually([&] { return m_world.enabled(u"newCallSearchBarCallButton"_s); }, 20000) ||
            !m_world.key(u"Return"_s, u"newCallSearchBarInput"_s))
            return u"second call not placed"_s;
        if (!eventually([&] {
                const QString messages = since(NumberLog, from);
                return JobSteps::count(messages, u"INVITE sip:"_s) >= 2 && messages.contains(u"a=sendonly"_s);
            }) || !callListShown() || !eventually([&] { return listedAndHeld() == qMakePair(2, 1) && m_world.enabled(u"pauseButton"_s); }))
            return u"second call not connected with the first held"_s;
        if (!eventually([&] { return m_world.enabled(u"mergeCallsButton"_s); }, 30000) || !clickWhenStill(u"mergeCallsButton"_s))
            return u"calls not merged"_s;
        if (!eventually([&] {
                return callListShown() && m_world.textsNamed(u"callsWindow"_s, u"callListState"_s) ==
                                              QStringList{u"Group call in progress"_s, u"Group call in progress"_s};
            }, 60000))
            return u"no group call of two (%1)"_s.arg(m_world.textsNamed(u"callsWindow"_s, u"callListState"_s).join(u", "_s));
        const qsizetype beforeEnd = m_world.log(NumberLog).size();
        m_steps.endCallsShown();
        if (!eventually([&] { return JobSteps::count(m_world.log(NumberLog).mid(beforeEnd), u"BYE sip:"_s) >= 2; }))
            return u"%1 of the two calls ended at the peer"_s.arg(JobSteps::count(m_world.log(NumberLog).mid(beforeEnd), u"BYE sip:"_s));
        if (!eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000))
            return u"call window left open"_s;
        return formsSaved() ? QString() : u"outcome not saved"_s;
    }

    // A supervisor's round: the agent signs out, the supervisor signs in on the same program and
    // supervises agent1 (signed in at another desk, as the platform hears it) through the
    // supervision target: Listen, then Whisper, then Join, each mode reaching the target as its
    // digit; then the agent signs in again, the agent's history as it was.
    QString supervision() {
        // The agent's calls are checked before signing out, which removes the line's history
        // with it; and the outcomes saved are in first: the queue sends in the session that is
        // current, so one sent later would be recorded in the supervisor's name.
        const QString lost = historyKeptSinceSignIn();
        if (!lost.isEmpty())
            return u"before signing out: "_s + lost;
        if (!eventually([&] { return outcomesRecorded(); }, 300000))
            return u"the outcomes saved not recorded before signing out"_s;
        m_steps.signOut();
        if (QTest::currentTestFailed())
            return u"agent not signed out"_s;
        m_steps.signIn(Supervisor);
        if (QTest::currentTestFailed())
            return u"supervisor not signed in"_s;
        if (!m_world.controlAndWait(u"elsewhere "_s + Agent, Agent + u" is signed in elsewhere"_s))
            return u"agent not signed in elsewhere"_s;
        if (!eventually([&] { return m_world.shown(u"railWallboardButton"_s); }) || !m_world.click(u"railWallboardButton"_s))
            return u"no wallboard"_s;
        const QString listen = u"supervisorListen_"_s + Agent;
        if (!eventually([&] {
                if (m_world.enabled(listen))
                    return true;
                if (m_world.enabled(u"supervisorRefresh"_s))
                    m_world.click(u"supervisorRefresh"_s);
                return eventually([&] { return m_world.enabled(listen); }, 5000);
            }, 90000))
            return u"Listen not offered for the agent"_s;
        const QString targetLog = u"sipp/%1-messages.log"_s.arg(SupervisionTarget);
        const qsizetype from = m_world.log(targetLog).size();
        const qsizetype tonesFrom = PeerTones::recorded(m_world, SupervisionTarget);
        if (!m_world.click(listen) || !eventually([&] { return m_world.windowShown(u"callsWindow"_s); }, 30000) ||
            !eventually([&] { return since(targetLog, from).contains(u"ACK sip:"_s); }, 30000) ||
            !eventually([&] { return m_world.shown(u"supervisorModeBar"_s); }, 30000))
            return u"supervision call not connected"_s;
        if (!m_world.property(u"supervisorListen"_s, u"checked"_s).toBool())
            return u"supervision not started in Listen"_s;
        QString expected;
        for (const auto &mode : {std::pair{u"supervisorWhisper"_s, u'5'}, std::pair{u"supervisorJoin"_s, u'6'}}) {
            const QString button = mode.first;
            const QChar digit = mode.second;
            if (!eventually([&] { return m_world.enabled(button); }, 30000) || !m_world.click(button, u"callsWindow"_s))
                return u"%1 not pressed"_s.arg(button);
            expected += digit;
            QString heard;
            if (!eventually([&] {
                    heard = PeerTones::received(m_world, SupervisionTarget, tonesFrom);
                    return heard.size() >= expected.size();
                }, 30000) || heard != expected)
                return u"the target heard \"%1\", \"%2\" expected"_s.arg(heard, expected);
            if (!eventually([&] { return m_world.property(button, u"checked"_s).toBool() && !m_world.shown(u"supervisorPending"_s); }, 30000))
                return u"%1 not shown as the mode"_s.arg(button);
        }
        if (!eventually([&] { return m_world.enabled(u"endCallButton"_s); }) || !m_world.click(u"endCallButton"_s) ||
            !eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000))
            return u"supervision call not ended"_s;
        ++m_supervisions;
        if (!m_world.controlAndWait(u"elsewhere "_s + Agent + u" off"_s, Agent + u" has signed out elsewhere"_s))
            return u"agent not signed out elsewhere"_s;
        m_steps.signOut();
        if (QTest::currentTestFailed())
            return u"supervisor not signed out"_s;
        m_steps.signIn(Agent);
        if (QTest::currentTestFailed())
            return u"agent not signed in again"_s;
        if (m_world.shown(u"mainTab0"_s))
            m_world.click(u"mainTab0"_s);
        if (!eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 30000))
            return u"no dialer after signing in again"_s;
        return startSpan() ? QString() : u"no history or its count after signing in again"_s;
    }

    // The call ids of the outcome posts the simulator received after the first `from`
    // characters of its request log.
    QStringList outcomePostsSince(qsizetype from) {
        static const QRegularExpression post(u"^POST /api/phone/v1/calls/([^/ ]+)/outcome$"_s, QRegularExpression::MultilineOption);
        QStringList ids;
        for (auto it = post.globalMatch(m_world.log(u"sim-requests.log"_s).mid(from)); it.hasNext();)
            ids << it.next().captured(1);
        return ids;
    }
    // Whether the platform recorded as many outcomes as the shift saved.
    bool outcomesRecorded() {
        return m_world.log(u"sim-outcomes.log"_s).count(u'\n') - m_outcomesBefore >= m_outcomesSaved;
    }
    QStringList recordedOutcomes() {
        QStringList ids;
        for (const QString &line : m_world.log(u"sim-outcomes.log"_s).split(u'\n', Qt::SkipEmptyParts))
            ids << line.section(u' ', 0, 0);
        return ids;
    }

    // Outcomes saved while the platform answers each of them 503: the oldest is posted and
    // refused (the others wait behind it in the queue), none is recorded; the platform then
    // answers again.
    QString outcomesWhilePlatformFails() {
        const qsizetype requestsFrom = m_world.log(u"sim-requests.log"_s).size();
        const QStringList recordedBefore = recordedOutcomes();
        if (!m_world.controlAndWait(u"platform fails"_s, u"The platform fails outcomes."_s))
            return u"the platform could not be made to fail"_s;
        m_platformFailing = true;
        for (int call = 0; call < CallsWhilePlatformFails; ++call) {
            const qsizetype from = m_world.log(NumberLog).size();
            m_steps.callConnected(m_world.demoNumber());
            if (QTest::currentTestFailed())
                return u"call %1 not connected"_s.arg(call + 1);
            const QString cause = hangUpAndSave(NumberLog, from);
            if (!cause.isEmpty())
                return u"call %1: %2"_s.arg(call + 1).arg(cause);
        }
        // What was posted meanwhile was refused: the platform recorded none of it.
        QSet<QString> refused;
        if (!eventually([&] {
                const QStringList posts = outcomePostsSince(requestsFrom);
                refused = QSet<QString>(posts.cbegin(), posts.cend());
                return !refused.isEmpty();
            }, 60000))
            return u"no outcome posted while the platform failed"_s;
        const QStringList recordedWhileFailing = recordedOutcomes();
        for (const QString &id : std::as_const(refused))
            if (recordedWhileFailing.contains(id) && !recordedBefore.contains(id))
                return u"outcome of %1 recorded while the platform failed"_s.arg(id);
        if (!m_world.controlAndWait(u"platform returns"_s, u"The platform answers outcomes again."_s))
            return u"the platform could not be made to return"_s;
        m_platformFailing = false;
        // Sent again with growing delays (up to two minutes): the checks after the shift find each
        // recorded once, without holding up the calls that follow.
        m_refusedOutcomes += refused;
        return {};
    }

    // A message sent from the call's conversation during a call to the demo number: the chat
    // peer receives it, its reply shows in the conversation.
    QString chatDuringACall() {
        const QString text = u"Shift message %1: can you confirm the appointment?"_s.arg(m_messagesSent + 1);
        const qsizetype from = m_world.log(NumberLog).size();
        const int replies = JobSteps::count(m_world.log(ChatPeerLog), ChatReply);
        m_steps.callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return u"not connected"_s;
        if (!eventually([&] { return m_world.click(u"chatPanelButton"_s, u"callsWindow"_s); }, 30000) ||
            !eventually([&] { return m_world.shown(u"sendingTextArea"_s); }) || !m_world.typeInto(u"sendingTextArea"_s, text) ||
            !eventually([&] { return m_world.text(u"sendingTextArea"_s) == text; }, 10000) ||
            !m_world.key(u"Return"_s, u"sendingTextArea"_s))
            return u"message not typed and sent"_s;
        ++m_messagesSent;
        m_sentTexts << text;
        if (!eventually([&] { return m_world.log(ChatPeerLog).contains(text); }))
            return u"message not received by the peer"_s;
        if (!eventually([&] { return JobSteps::count(m_world.log(ChatPeerLog), ChatReply) > replies; }))
            return u"no reply sent by the peer"_s;
        ++m_repliesReceived;
        if (!eventually([&] {
                const QString shown = m_world.screenText(u"callsWindow"_s);
                return shown.contains(text) && shown.contains(ChatReply);
            }))
            return u"message and reply not shown in the conversation"_s;
        return hangUpAndSave(NumberLog, from);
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

    // What the shift lost: each call since the last sign-in in the history, each outcome saved
    // recorded by the platform exactly once (those it refused while failing too), each message
    // at the peer and its reply received.
    QStringList lostAfterTheShift() {
        QStringList lost;
        if (const QString history = historyKeptSinceSignIn(); !history.isEmpty())
            lost << history;
        if (!eventually([&] { return outcomesRecorded(); }, 300000))
            lost << u"%1 outcomes recorded, %2 saved"_s.arg(recordedOutcomes().size() - m_outcomesBefore).arg(m_outcomesSaved);
        const QStringList recorded = recordedOutcomes().mid(m_outcomesBefore);
        const QSet<QString> distinct(recorded.cbegin(), recorded.cend());
        if (recorded.size() != m_outcomesSaved || distinct.size() != m_outcomesSaved)
            lost << u"%1 outcomes recorded (%2 calls), %3 saved"_s.arg(recorded.size()).arg(distinct.size()).arg(m_outcomesSaved);
        for (const QString &id : std::as_const(m_refusedOutcomes))
            if (recorded.count(id) != 1)
                lost << u"the refused outcome of %1 recorded %2 times"_s.arg(id).arg(recorded.count(id));
        const QString peerLog = m_world.log(ChatPeerLog);
        for (const QString &text : std::as_const(m_sentTexts))
            if (!peerLog.contains(text))
                lost << u"\"%1\" not at the peer"_s.arg(text);
        if (m_repliesReceived != m_messagesSent)
            lost << u"%1 replies to %2 messages"_s.arg(m_repliesReceived).arg(m_messagesSent);
        return lost;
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
        const QString report = u"Shift of %1 s: %2 calls completed (%3), %4 failed%5; %6 outcomes saved (%8 of them refused "
                                 "while the platform failed, then sent again); %9 messages sent, %10 replies received; "
                                 "%11 supervisions (Listen, Whisper, Join); %12 history rows found where they belong "
                                 "at each sign-out.\n\n%7"_s
                                   .arg(seconds)
                                   .arg(std::accumulate(m_completedByKind.cbegin(), m_completedByKind.cend(), 0))
                                   .arg(kinds.chopped(qMin<qsizetype>(2, kinds.size())))
                                   .arg(std::accumulate(m_failuresByCause.cbegin(), m_failuresByCause.cend(), 0))
                                   .arg(failures.isEmpty() ? QString() : u" (%1)"_s.arg(failures.chopped(2)))
                                   .arg(m_outcomesSaved)
                                   .arg(table)
                                   .arg(m_refusedOutcomes.size())
                                   .arg(m_messagesSent)
                                   .arg(m_repliesReceived)
                                   .arg(m_supervisions)
                                   .arg(m_historyRowsChecked);
        qInfo().noquote() << "\n" + report;
        const QString path = qEnvironmentVariable("RURU_SOAK_REPORT", QStringLiteral(RURU_BUILD_DIR) + u"/soak-figures.md"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(report.toUtf8());
    }

private slots:
    void initTestCase() {
        m_world.setChat(true);
        QString error;
        const bool started = m_world.start(Agent, &error);
        if (!started)
            qWarning().noquote() << error;
        QVERIFY2(started, qPrintable(error.left(500)));
        QVERIFY2(eventually([&] { return m_world.shown(u"mainPage"_s); }, 240000), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] { return JobSteps::count(m_world.log(u"kamailio.log"_s), Agent1Saved) > 0; }, 120000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }));
        QVERIFY(m_world.pidOf(u"rururarezov"_s) > 0);
    }

    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }

    // The shift, call after call; then what it left: every call in the history, counted as
    // not connected where it did not connect, every outcome at the platform once, and the
    // program no bigger than the bounds allow.
    void shiftOfCalls() {
        const qint64 seconds = qEnvironmentVariableIntValue("RURU_SOAK_SECONDS") > 0
                                   ? qEnvironmentVariableIntValue("RURU_SOAK_SECONDS")
                                   : 180;
        QVERIFY(startSpan());
        m_outcomesBefore = m_world.log(u"sim-outcomes.log"_s).count(u'\n');
        // The three-minute form of the suite takes the round once, without the kinds whose path
        // another kind of the round also takes (a refusal as busy does, a call taken as four at
        // once begins, a hold as each call of four at once has).
        const bool shortForm = seconds <= 180;
        struct Kind {
            QString name;
            int calls; // the calls one round of it places or takes
            int historyRows; // the rows they add to the agent's history
            bool inShortForm;
            std::function<QString()> run;
        };
        const QList<Kind> allKinds{
            {u"answered with a tone"_s, 1, 1, true, [this] { return answeredWithTone(); }},
            {u"busy"_s, 1, 1, true, [this] { return refused(BusyNumber, u"Busy"_s); }},
            {u"held and resumed"_s, 1, 1, false, [this] { return heldAndResumed(); }},
            {u"declined"_s, 1, 1, false, [this] { return refused(DecliningNumber, u"Rejected"_s); }},
            {u"while the platform fails"_s, CallsWhilePlatformFails, CallsWhilePlatformFails, true,
             [this] { return outcomesWhilePlatformFails(); }},
            {u"transferred blind"_s, 1, 1, true, [this] { return transferred(); }},
            {u"unanswered"_s, 1, 1, true, [this] { return unanswered(); }},
            {u"taken"_s, 1, 1, false, [this] { return taken(); }},
            {u"transferred attended"_s, 2, 2, true, [this] { return attendedTransfer(); }},
            {u"four at once"_s, 4, 4, true, [this] { return fourAtOnce(); }},
            {u"conference of three"_s, 2, 2, true, [this] { return conferenceOfThree(); }},
            {u"with a message"_s, 1, 1, true, [this] { return chatDuringACall(); }},
            // The supervisor's call is in the supervisor's history, not the agent's.
            {u"supervised"_s, 1, 0, true, [this] { return supervision(); }},
        };
        // RURU_SOAK_KINDS names the kinds of a focused shift (comma-separated, as the table names
        // them): a step that failed once in an hour is repeated alone until it fails again.
        const QStringList chosen = qEnvironmentVariable("RURU_SOAK_KINDS").split(u',', Qt::SkipEmptyParts);
        for (const QString &name : chosen)
            QVERIFY2(std::any_of(allKinds.cbegin(), allKinds.cend(), [&](const Kind &kind) { return kind.name == name.trimmed(); }),
                     qPrintable(u"no kind of call is named \"%1\""_s.arg(name)));
        QList<Kind> kinds;
        std::copy_if(allKinds.cbegin(), allKinds.cend(), std::back_inserter(kinds), [&](const Kind &kind) {
            if (!chosen.isEmpty())
                return std::any_of(chosen.cbegin(), chosen.cend(), [&](const QString &name) { return kind.name == name.trimmed(); });
            return kind.inShortForm || !shortForm;
        });
        m_samples.append({0, sample()});
        Usage warm;
        QElapsedTimer shift;
        shift.start();
        for (qsizetype round = 0; shift.elapsed() < seconds * 1000 || round < kinds.size(); ++round) {
            const Kind &kind = kinds.at(round % kinds.size());
            const QString cause = kind.run();
            const int before = m_calls;
            m_calls += kind.calls;
            m_spanRows += kind.historyRows;
            if (cause.isEmpty() && !QTest::currentTestFailed())
                m_completedByKind[kind.name] += kind.calls;
            else
                ++m_failuresByCause[kind.name + u": "_s + (cause.isEmpty() ? u"step failed"_s : cause)];
            if (QTest::currentTestFailed() || !cause.isEmpty()) {
                // What the screens showed, kept with the world's logs and rendered, then the
                // next call from a clean state.
                m_world.keepFailure(u"call-%1"_s.arg(before + 1));
                qWarning().noquote() << kind.name << cause << m_world.screenText(u"callsWindow"_s).right(1500)
                                     << u"\n--- main\n"_s + m_world.screenText(u"main"_s).right(1500) << m_world.diagnostics().right(4000)
                                     << u"\n--- kamailio.log (tail)\n"_s + m_world.log(u"kamailio.log"_s).right(4000);
                m_steps.endCallsShown();
                if (m_platformFailing)
                    m_world.controlAndWait(u"platform returns"_s, u"The platform answers outcomes again."_s);
                break;
            }
            if (round + 1 == kinds.size())
                warm = usageOf(m_world.pidOf(u"rururarezov"_s));
            if (m_calls / SampleEveryCalls > before / SampleEveryCalls)
                m_samples.append({m_calls, sample()});
        }
        if (m_samples.last().first != m_calls)
            m_samples.append({m_calls, sample()});
        // Nothing of the shift lost, once it ran to its end; what was, goes into the table.
        if (m_failuresByCause.isEmpty())
            for (const QString &lost : lostAfterTheShift())
                ++m_failuresByCause[u"after the shift: "_s + lost];
        writeFigures(shift.elapsed() / 1000);
        QVERIFY2(m_failuresByCause.isEmpty(), qPrintable(m_failuresByCause.keys().join(u"; "_s)));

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
