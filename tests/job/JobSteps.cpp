/*
 * Drives the running application through its screens and checks what follows: a step waits until
 * m_world reports a control shown or enabled, then types, presses keys or clicks. Larger steps are
 * built from smaller ones, as callConnected is from dial, and nearly all waiting goes through
 * eventually. QVERIFY leaves only the function it stands in, so several steps ask
 * QTest::currentTestFailed() after calling another one, before they go on. Where the screen alone
 * proves too little, the steps also read the SIP logs, comparing them with a state taken before
 * the action.
 */
#include "JobSteps.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Polls every 200 ms and returns as soon as the condition holds. The condition runs at least once,
// even with a timeout of 0, and a slow condition can carry the wait past the limit.
bool JobSteps::eventually(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QTest::qWait(200);
    }
    // A last look, for a change that came during the final 200 ms wait.
    return condition();
}

// A count that does not read as a number gives -1, so it cannot pass for an empty history, which
// is 0.
int JobSteps::historyCount() {
    return m_world.property(u"callHistoryListView"_s, u"count"_s).toInt(-1);
}

QStringList JobSteps::callerLogs() {
    return QDir(m_world.file(u"sipp"_s)).entryList({u"caller-*-messages.log"_s});
}

// Takes the callerLogs() listed before the action. Logs are told apart by name alone: with
// caller-1-messages.log in the list and caller-2-messages.log new, only the second one's text is
// returned, and lines added to the first since then are not.
QString JobSteps::newCallerMessages(const QStringList &before) {
    QString messages;
    for (const QString &name : callerLogs())
        if (!before.contains(name))
            messages += m_world.log(u"sipp/"_s + name);
    return messages;
}

void JobSteps::start(const QString &user) {
    QString error;
    const bool started = m_world.start(user, &error);
    // The whole error goes out here, because the failure message below keeps only its first 500
    // characters.
    if (!started)
        qWarning().noquote() << error;
    QVERIFY2(started, qPrintable(error.left(500)));
}

void JobSteps::startSignedIn(const QString &user) {
    start(user);
    // Without this check a failed start would still wait up to four minutes for the dialer.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 240000), qPrintable(m_world.diagnostics()));
}

void JobSteps::tellScreensIfFailed() {
    if (!QTest::currentTestFailed())
        return;
    qWarning().noquote() << m_world.diagnostics();
    for (const QString &window : {u"callsWindow"_s, u"main"_s})
        qWarning().noquote() << u"--- %1\n"_s.arg(window) + m_world.screenText(window);
}

void JobSteps::clearField(const QString &name) {
    QVERIFY(m_world.key(u"Ctrl+A"_s, name));
    QVERIFY(m_world.key(u"Backspace"_s, name));
    // Waiting for the empty text means the next step does not type while the old value is still
    // being removed.
    QVERIFY2(eventually([&] { return m_world.text(name).isEmpty(); }, 10000), qPrintable(m_world.text(name)));
}

void JobSteps::clearDialer() {
    clearField(u"dialerNumberInput"_s);
}

// Ends with the click; whether the sign-in succeeds is for the caller to check.
void JobSteps::connectAs(const QString &user, const QString &password) {
    QVERIFY2(eventually([&] { return m_world.shown(u"usernameField"_s); }, 180000), qPrintable(m_world.diagnostics()));
    clearField(u"usernameField"_s);
    clearField(u"passwordField"_s);
    QVERIFY(m_world.typeInto(u"usernameField"_s, user));
    QVERIFY(m_world.typeInto(u"passwordField"_s, password));
    QVERIFY(eventually([&] { return m_world.enabled(u"connectButton"_s); }));
    QVERIFY(m_world.click(u"connectButton"_s));
}

void JobSteps::signIn(const QString &user) {
    // The closing @ keeps one user from matching another whose name begins the same, such as
    // agent1 and agent10.
    const QString saved = u"SAVED <sip:%1@"_s.arg(user);
    // Counted before connecting, as the log may hold earlier registrations of this user: with two
    // such lines already there, only a third proves this sign-in.
    const int before = count(m_world.log(u"kamailio.log"_s), saved);
    connectAs(user, m_world.passwordOf(user));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(eventually([&] { return m_world.shown(u"mainPage"_s); }, 120000), qPrintable(m_world.diagnostics()));
    QVERIFY2(eventually([&] { return count(m_world.log(u"kamailio.log"_s), saved) > before; }, 120000),
             qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
}

void JobSteps::signOut() {
    QVERIFY(m_world.click(u"mainOptionsButton"_s));
    QVERIFY(eventually([&] { return m_world.shown(u"signOutButton"_s); }, 10000));
    QVERIFY(m_world.click(u"signOutButton"_s));
    QVERIFY2(eventually([&] { return m_world.shown(u"usernameField"_s); }, 60000), qPrintable(m_world.diagnostics()));
}

void JobSteps::dial(const QString &number) {
    // A calls window left from an earlier call has to be gone first, or callConnected could take
    // it for the new call's.
    QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
    QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 30000));
    clearDialer();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, number));
    QVERIFY(eventually([&] { return m_world.enabled(u"dialerCallButton"_s); }));
    QVERIFY(m_world.click(u"dialerCallButton"_s));
}

void JobSteps::callConnected(const QString &number) {
    dial(number);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }), qPrintable(m_world.diagnostics()));
    QVERIFY2(eventually([&] { return m_world.enabled(u"pauseButton"_s); }, 60000),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
}

void JobSteps::addCallPageWith(const QString &target) {
    QVERIFY(eventually([&] { return m_world.enabled(u"newCallButton"_s); }));
    QVERIFY(m_world.click(u"newCallButton"_s));
    QVERIFY2(eventually([&] { return m_world.shown(u"newCallSearchBarInput"_s); }, 20000),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
    QVERIFY(m_world.typeInto(u"newCallSearchBarInput"_s, target));
}

// Passes once the list names two calls, the first one's log shows a=sendonly (the SDP direction of
// a held stream) and the button offers Hold again, so the call in front is running. firstBefore
// must predate the second call.
void JobSteps::secondCallConnected(const QString &firstLog, const QString &firstBefore) {
    QVERIFY2(eventually([&] { return m_world.textsNamed(u"callsWindow"_s, u"callListName"_s).size() == 2; }),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
    QVERIFY2(eventually([&] { return since(firstLog, firstBefore).contains(u"a=sendonly"_s); }),
             qPrintable(since(firstLog, firstBefore).right(3000)));
    QVERIFY2(eventually([&] { return m_world.enabled(u"pauseButton"_s) && m_world.text(u"pauseButtonCaption"_s) == u"Hold"_s; }),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
}

void JobSteps::mergedWithASecondCall(const QString &numberLog, const QString &before) {
    addCallPageWith(m_world.demoNumber());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(eventually([&] { return m_world.enabled(u"newCallSearchBarCallButton"_s); }, 20000));
    QVERIFY(m_world.key(u"Return"_s, u"newCallSearchBarInput"_s));
    // At least two rather than exactly two, since holding a call or a retransmission can add
    // further INVITE lines.
    QVERIFY2(eventually([&] { return count(since(numberLog, before), u"INVITE sip:"_s) >= 2; }),
             qPrintable(since(numberLog, before).right(3000)));
    secondCallConnected(numberLog, before);
    if (QTest::currentTestFailed())
        return;
    // Merged from the call list.
    if (!m_world.shown(u"mergeCallsButton"_s))
        QVERIFY(m_world.click(u"callListButton"_s));
    QVERIFY2(eventually([&] { return m_world.enabled(u"mergeCallsButton"_s); }, 30000),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
    QVERIFY(m_world.click(u"mergeCallsButton"_s));
    // Both calls offered sendrecv again, into the mix.
    QVERIFY2(eventually([&] { return !m_world.shown(u"mergeCallsButton"_s); }, 30000),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
    // The call list, opened again if the merge closed it (its button comes back with the group).
    QVERIFY2(eventually([&] { return m_world.shown(u"callListEndButton"_s) || m_world.enabled(u"callListButton"_s); }, 30000),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
    if (!m_world.shown(u"callListEndButton"_s))
        QVERIFY(m_world.click(u"callListButton"_s));
    // The whole list is compared, so a third entry or one call still in another state keeps the
    // wait going.
    QVERIFY2(eventually([&] { return m_world.textsNamed(u"callsWindow"_s, u"callListState"_s) ==
                                     QStringList{u"Group call in progress"_s, u"Group call in progress"_s}; }, 30000),
             qPrintable(m_world.screenText(u"callsWindow"_s)));
}

// Stops when the named button is enabled and leaves the click to the caller, who thereby picks the
// kind of transfer.
void JobSteps::transferPageWith(const QString &target, const QString &button) {
    QVERIFY(eventually([&] { return m_world.enabled(u"transferCallButton"_s); }));
    QVERIFY(m_world.click(u"transferCallButton"_s));
    QVERIFY(eventually([&] { return m_world.shown(u"transferTargetInput"_s); }, 10000));
    QVERIFY(m_world.typeInto(u"transferTargetInput"_s, target));
    QVERIFY(eventually([&] { return m_world.enabled(button); }, 20000));
}

// Meant for the last call, as it passes only when the calls window closes.
void JobSteps::hangUp() {
    QVERIFY(eventually([&] { return m_world.enabled(u"endCallButton"_s); }));
    QVERIFY(m_world.click(u"endCallButton"_s));
    QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
}

// Reports by return value instead of failing the test. timeoutMs covers only the wait for the
// outcome to appear; the later waits use the default of eventually.
bool JobSteps::saveOutcome(int timeoutMs) {
    if (!eventually([&] { return m_world.shown(u"afterCallOutcome1"_s); }, timeoutMs))
        return false;
    if (!m_world.click(u"afterCallOutcome1"_s) || !eventually([&] { return m_world.enabled(u"afterCallSave"_s); }) ||
        !m_world.click(u"afterCallSave"_s))
        return false;
    return eventually([&] { return !m_world.shown(u"afterCallPanel"_s); });
}

// Tidies up without any QVERIFY, so it can also run after a failure. Ten rounds of 500 ms allow
// about five seconds, with at most one call ended per round.
void JobSteps::endCallsShown() {
    for (int i = 0; i < 10 && m_world.windowShown(u"callsWindow"_s); ++i) {
        if (m_world.enabled(u"endCallButton"_s))
            m_world.click(u"endCallButton"_s);
        QTest::qWait(500);
    }
    if (m_world.shown(u"afterCallClose"_s))
        m_world.click(u"afterCallClose"_s);
}

namespace {
// utime + stime of the process, in clock ticks; -1 when it cannot be read.
qint64 cpuTicks(qint64 pid) {
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The command may itself contain spaces or parentheses, hence the search for the last one: "42
    // (a) b) S 1" leaves "S 1". An empty read leaves too few fields and gives -1.
    const QString stat = QString::fromLatin1(file.readAll());
    // The fields after the command's closing parenthesis: state is the first, utime the 12th.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}
} // namespace

// Percent of one core, so a process busy on two cores gives about 200. With 100 ticks a second, 50
// ticks over 2 s make 100 * 50 / 100 / 2 = 25.
double JobSteps::cpuPercentOver(qint64 pid, int ms) {
    const qint64 before = cpuTicks(pid);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(ms);
    const qint64 after = cpuTicks(pid);
    // A process that ended during the wait reads as -1, which is below any valid start value.
    if (before < 0 || after < before)
        return -1;
    // Divides by the measured time, not by ms, because the wait can run longer than asked.
    return 100.0 * double(after - before) / double(::sysconf(_SC_CLK_TCK)) / (double(clock.elapsed()) / 1000.0);
}
