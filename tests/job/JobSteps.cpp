#include "JobSteps.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

bool JobSteps::eventually(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QTest::qWait(200);
    }
    return condition();
}

int JobSteps::historyCount() {
    return m_world.property(u"callHistoryListView"_s, u"count"_s).toInt(-1);
}

void JobSteps::clearField(const QString &name) {
    QVERIFY(m_world.key(u"Ctrl+A"_s, name));
    QVERIFY(m_world.key(u"Backspace"_s, name));
    QVERIFY2(eventually([&] { return m_world.text(name).isEmpty(); }, 10000), qPrintable(m_world.text(name)));
}

void JobSteps::clearDialer() {
    clearField(u"dialerNumberInput"_s);
}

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
    const QString saved = u"SAVED <sip:%1@"_s.arg(user);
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

void JobSteps::hangUp() {
    QVERIFY(eventually([&] { return m_world.enabled(u"endCallButton"_s); }));
    QVERIFY(m_world.click(u"endCallButton"_s));
    QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
}

bool JobSteps::saveOutcome(int timeoutMs) {
    if (!eventually([&] { return m_world.shown(u"afterCallOutcome1"_s); }, timeoutMs))
        return false;
    if (!m_world.click(u"afterCallOutcome1"_s) || !eventually([&] { return m_world.enabled(u"afterCallSave"_s); }) ||
        !m_world.click(u"afterCallSave"_s))
        return false;
    return eventually([&] { return !m_world.shown(u"afterCallPanel"_s); });
}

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
    const QString stat = QString::fromLatin1(file.readAll());
    // The fields after the command's closing parenthesis: state is the first, utime the 12th.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}
} // namespace

double JobSteps::cpuPercentOver(qint64 pid, int ms) {
    const qint64 before = cpuTicks(pid);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(ms);
    const qint64 after = cpuTicks(pid);
    if (before < 0 || after < before)
        return -1;
    return 100.0 * double(after - before) / double(::sysconf(_SC_CLK_TCK)) / (double(clock.elapsed()) / 1000.0);
}
