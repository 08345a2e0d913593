// Crash reports and diagnostics in a demo world of its own, as a user meets them: Help > Privacy
// offers the crash-report switch (the demo program is built with the simulator's intake as its
// report address), the user turns it on, the program crashes by its test-crash switch, and the
// next start sends the report; the simulator's intake holds it, in the form it checks, with a
// filtered crash dump and none of the line's secrets. "Send diagnostics" then says what it sent
// and where, and the intake holds the redacted log.
#include "JobSteps.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString User = u"agent1"_s;

struct Item {
    QJsonObject header;
    QByteArray payload;
};

// The items of an envelope as the intake took it (its header line, then item headers each
// followed by their payload); empty when the bytes are no such envelope.
QList<Item> itemsOf(const QByteArray &envelope) {
    QList<Item> items;
    qsizetype at = envelope.indexOf('\n');
    if (at < 0)
        return {};
    ++at;
    while (at < envelope.size()) {
        const qsizetype end = envelope.indexOf('\n', at);
        if (end < 0)
            return {};
        const QJsonObject header = QJsonDocument::fromJson(envelope.mid(at, end - at)).object();
        const qint64 length = header.value(u"length"_s).toInteger(-1);
        if (length < 0 || end + 1 + length > envelope.size())
            return {};
        items.append({header, envelope.mid(end + 1, length)});
        at = end + 1 + length + 1;
    }
    return items;
}

QByteArray utf16le(const QByteArray &ascii) {
    QByteArray wide;
    for (char c : ascii)
        wide.append(c).append('\0');
    return wide;
}

} // namespace

class TestCrashJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    JobSteps m_steps{m_world};

    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        return m_steps.eventually(condition, timeoutMs);
    }
    QStringList reports() const {
        QDir folder(m_world.file(u"sim/crash-reports"_s));
        QStringList found;
        for (const QString &name : folder.entryList({u"*.envelope"_s}, QDir::Files, QDir::Name))
            found << folder.filePath(name);
        return found;
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList dumpsInProfile() const {
        QStringList found;
        QDirIterator it(m_world.file(u"data/rururarezov-demo/sentry"_s), {u"*.dmp"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    // Help > Privacy, from the navigation rail or the options menu.
    void openPrivacy() {
        if (!m_world.click(u"railHelpButton"_s)) {
            QVERIFY(m_world.click(u"mainOptionsButton"_s));
            QVERIFY(eventually([&] { return m_world.shown(u"helpButton"_s); }, 10000));
            QVERIFY(m_world.click(u"helpButton"_s));
        }
        QVERIFY2(eventually([&] { return m_world.shown(u"helpPrivacyEntry"_s); }, 20000), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.click(u"helpPrivacyEntry"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"crashReportSwitch"_s); }, 20000), qPrintable(m_world.screenText(u"main"_s)));
    }
    // The secrets of the signed-in line, as text and as the UTF-16 the program holds them in.
    void checkNoSecretIn(const QByteArray &bytes, const char *what) {
        const QByteArray password = m_world.passwordOf(User).toUtf8();
        QVERIFY(password.size() >= 4);
        QVERIFY2(!bytes.contains(password), what);
        QVERIFY2(!bytes.contains(utf16le(password)), what);
        QVERIFY2(!bytes.contains(password.toBase64()), what);
    }

private slots:
    void initTestCase() {
        QString error;
        const bool started = m_world.start(User, &error);
        if (!started)
            qWarning().noquote() << error;
        QVERIFY2(started, qPrintable(error.left(500)));
        QVERIFY2(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 240000), qPrintable(m_world.diagnostics()));
    }
    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }
    void cleanup() {
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << m_world.diagnostics();
            qWarning().noquote() << u"--- main\n"_s + m_world.screenText(u"main"_s);
        }
    }

    void crashReportReachesTheIntake() {
        openPrivacy();
        if (QTest::currentTestFailed())
            return;
        // The build carries a report address: the switch is offered, not "unavailable".
        QVERIFY2(!m_world.shown(u"reportingUnavailable"_s), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY2(eventually([&] { return m_world.enabled(u"crashReportSwitch"_s); }, 20000), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(!m_world.property(u"crashReportSwitch"_s, u"checked"_s).toBool());
        QVERIFY(m_world.shown(u"diagnosticsNeedsConsent"_s));
        QVERIFY(m_world.render(u"main"_s, u"privacy-crash-reports-off"_s));
        QVERIFY(m_world.click(u"crashReportSwitch"_s));
        QVERIFY2(eventually([&] { return m_world.property(u"crashReportSwitch"_s, u"checked"_s).toBool(); }, 20000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(eventually([&] { return m_world.enabled(u"sendDiagnosticsButton"_s); }, 20000));
        QVERIFY(!m_world.shown(u"diagnosticsNeedsConsent"_s));
        QVERIFY(m_world.render(u"main"_s, u"privacy-crash-reports-on"_s));
        QVERIFY(reports().isEmpty());

        QVERIFY2(m_world.controlAndWait(u"crash program"_s, u"The program crashed (its test crash, SIGABRT)"_s, 180000),
                 qPrintable(m_world.diagnostics()));
        const QStringList dumps = dumpsInProfile();
        QCOMPARE(dumps.size(), 1);
        QVERIFY(reports().isEmpty());

        // The next start sends it, and the report is gone from the profile once taken.
        QVERIFY2(m_world.controlAndWait(u"start program"_s, u"The program started again."_s), qPrintable(m_world.diagnostics()));
        QString error;
        QVERIFY2(m_world.reconnect(&error), qPrintable(error.left(2000)));
        QVERIFY2(eventually([&] { return !reports().isEmpty(); }, 120000), qPrintable(m_world.log(u"sim-requests.log"_s).right(2000)));
        QVERIFY(eventually([&] { return dumpsInProfile().isEmpty(); }, 30000));
        QVERIFY(m_world.log(u"sim-requests.log"_s).contains(u"POST /api/7/envelope/"_s));
        QCOMPARE(reports().size(), 1);

        const QByteArray envelope = read(reports().first());
        const QList<Item> items = itemsOf(envelope);
        QVERIFY2(!items.isEmpty(), envelope.left(300).constData());
        QByteArrayList minidumps;
        for (const Item &item : items)
            if (item.header.value(u"attachment_type"_s).toString() == u"event.minidump"_s)
                minidumps << item.payload;
        QCOMPARE(minidumps.size(), 1);
        QVERIFY(minidumps.first().startsWith("MDMP"));
        checkNoSecretIn(envelope, "the crash report holds the line's password");
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 120000));
    }

    // After the crash report: the redacted log, sent on request, and the page says where to.
    void diagnosticsSayWhereTheyWent() {
        const int before = int(reports().size());
        openPrivacy();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.enabled(u"sendDiagnosticsButton"_s); }, 30000), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.click(u"sendDiagnosticsButton"_s));
        QVERIFY2(eventually([&] {
                     return m_world.text(u"diagnosticsFeedback"_s).contains(u"went to the crash-report service at crash.sim.test"_s);
                 }, 60000),
                 qPrintable(m_world.text(u"diagnosticsFeedback"_s)));
        QVERIFY(m_world.render(u"main"_s, u"privacy-diagnostics-sent"_s));
        QVERIFY(eventually([&] { return int(reports().size()) == before + 1; }, 30000));
        const QByteArray envelope = read(reports().constLast());
        const QList<Item> items = itemsOf(envelope);
        QByteArrayList logs;
        for (const Item &item : items)
            if (item.header.value(u"type"_s).toString() == u"attachment"_s)
                logs << item.payload;
        QCOMPARE(logs.size(), 1);
        QVERIFY(!logs.first().isEmpty());
        checkNoSecretIn(envelope, "the diagnostics hold the line's password");
    }
};

int main(int argc, char *argv[]) {
    // The world's start and two program starts on two loaded cores take minutes: every wait is
    // bounded on its own, QtTest's five-minute watchdog is not.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestCrashJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CrashJob.moc"
