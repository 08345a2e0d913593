// A diagnostics request from Help > Privacy in the real main window, with a crash-report endpoint
// of the test's own on loopback: while the request is pending (the SDK thread held), closing and
// reopening Help keeps it pending and its controls disabled; its answer comes once, shown on the
// page whether Help was open or closed when it came; the endpoint receives the report once. The
// page's switch starts and stops the real reporter with its crash handler program, and a start
// that fails shows as off with its message.
#include "tests/support/CrashReportListener.h"
#include "tests/support/SdkGate.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestCrashEndpoint.h"
#include "tests/view/Page/Form/Settings/SettingsPagesDriver.h"
#include "tool/crash/SentryReporter.h"
#include "tool/crash/kit/CrashDumpWriter.h"

#include <QFileInfo>

#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>

using namespace Qt::StringLiterals;

class TestSupportDiagnostics : public QObject, private SettingsPagesDriver {
    Q_OBJECT

    TestCertificates m_certificates;
    CrashReportListener m_listener;

    void openPrivacy() {
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openHelpPage"));
        QTRY_COMPARE(currentPage(), u"helpPage"_s);
        click(u"helpPrivacyEntry"_s);
        QTRY_VERIFY(item(u"privacyPage"_s));
    }
    void closeHelp() {
        leavePage();
        QTRY_VERIFY(!item(u"privacyPage"_s));
        QVERIFY(!item(u"helpList"_s));
    }
    QString feedback() { return item(u"diagnosticsFeedback"_s)->property("text").toString(); }
    // The page as a pending request leaves it: both controls disabled, the progress line shown.
    void checkPending() {
        QVERIFY(!item(u"sendDiagnosticsButton"_s)->isEnabled());
        QVERIFY(!item(u"crashReportSwitch"_s)->isEnabled());
        QCOMPARE(feedback(), u"Processing diagnostics\u2026"_s);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir().mkpath(m_root.filePath(u"certificates"_s)));
        QVERIFY2(m_certificates.make(m_root.filePath(u"certificates"_s)), qPrintable(m_certificates.error()));
        QVERIFY(m_listener.adopt(m_certificates, TestCrashEndpoint::takeSocket()));
        QCOMPARE(m_listener.port(), TestCrashEndpoint::port());
        // The reports' transport verifies the endpoint against the default authorities: the
        // test hands its own over.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(m_certificates.caFile()));
        QSslConfiguration::setDefaultConfiguration(tls);
        // The user has switched crash reports on before.
        startMainWindow(u"rurusupportdiagnostics"_s, "send_crash_reports=1\n");
        if (QTest::currentTestFailed())
            return;
        // The endpoint this program was linked with is the application's built-in one.
        QVERIFY(settings()->getCrashReportingAvailable());
        QVERIFY(settings()->getCrashReporterEnabled());
    }
    void cleanupTestCase() { stopMainWindow(); }
    void cleanup() {
        if (m_layout)
            leavePage();
    }

    // The request is held in the SDK thread while Help closes and opens again; the answer is
    // let through with Help reopened, or while it is closed and Help is reopened after it.
    void pendingAcrossClosingHelp_data() {
        QTest::addColumn<bool>("answerWhileOpen");
        QTest::newRow("answer with Help reopened") << true;
        QTest::newRow("answer while Help is closed") << false;
    }
    void pendingAcrossClosingHelp() {
        QFETCH(bool, answerWhileOpen);
        const int reportsBefore = m_listener.requests();
        QSignalSpy answers(settings(), &SettingsCore::diagnosticsUploadTerminated);
        openPrivacy();
        QTRY_VERIFY(item(u"sendDiagnosticsButton"_s)->isEnabled());

        auto gate = std::make_unique<SdkGate>();
        click(u"sendDiagnosticsButton"_s);
        QTRY_COMPARE(feedback(), u"Processing diagnostics\u2026"_s);
        checkPending();
        // A second click on the disabled button sends nothing more.
        click(u"sendDiagnosticsButton"_s);

        closeHelp();
        if (answerWhileOpen) {
            openPrivacy();
            checkPending();
            render(u"privacy-diagnostics-pending"_s);
            gate->open();
        } else {
            gate->open();
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 15000);
            openPrivacy();
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 15000);
        const bool sent = answers.first().at(0).toBool();
        const QString message = answers.first().at(1).toString();
        QVERIFY(!message.isEmpty());
        QTRY_COMPARE(feedback(), message);
        QTRY_VERIFY(item(u"sendDiagnosticsButton"_s)->isEnabled());
        QVERIFY(item(u"crashReportSwitch"_s)->isEnabled());
        // The upload answers only once its report was handed over: it has reached the listener.
        waitSdkIdle();
        QVERIFY(sent);
        QCOMPARE(m_listener.requests() - reportsBefore, 1);
        QCOMPARE(answers.size(), 1);
        if (answerWhileOpen)
            render(u"privacy-diagnostics-answered"_s);
    }

    // The switch turns the reporter off and on; a start that cannot make the crash database
    // shows the switch off with its message, and turning it on again retries.
    void switchFollowsTheReporter() {
        openPrivacy();
        QTRY_VERIFY(item(u"crashReportSwitch"_s)->isEnabled());
        QVERIFY(SentryReporter::isActive());
        QVERIFY(item(u"crashReportSwitch"_s)->property("checked").toBool());
        QVERIFY(!item(u"crashReportFailed"_s) || !item(u"crashReportFailed"_s)->isVisible());
        // The crash handler runs beside the program while reports may be made.
        const qint64 handler = CrashDumpWriter::handlerPid();
        QVERIFY(handler > 0);
        const QString process = u"/proc/%1"_s.arg(handler);
        QCOMPARE(QFileInfo(process + u"/exe"_s).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationDirPath() + u"/rururarezov-crash-handler"_s).canonicalFilePath());
        render(u"privacy-crash-reports-on"_s);

        click(u"crashReportSwitch"_s);
        QTRY_VERIFY(!SentryReporter::isActive());
        QTRY_VERIFY(!item(u"crashReportSwitch"_s)->property("checked").toBool());
        QCOMPARE(CrashDumpWriter::handlerPid(), 0);
        QVERIFY(!QFileInfo::exists(process));
        render(u"privacy-crash-reports-off"_s);

        // A file where the crash database belongs: the next start cannot make it.
        const QString database = SentryReporter::applicationOptions(true).databasePath;
        QVERIFY(QDir(database).removeRecursively());
        QFile blocker(database);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTRY_VERIFY(item(u"crashReportSwitch"_s)->isEnabled());
        click(u"crashReportSwitch"_s);
        QTRY_VERIFY(item(u"crashReportFailed"_s) && item(u"crashReportFailed"_s)->isVisible());
        QCOMPARE(item(u"crashReportFailed"_s)->property("text").toString(), u"Crash reports could not be started"_s);
        QVERIFY(!SentryReporter::isActive());
        QTRY_VERIFY(!item(u"crashReportSwitch"_s)->property("checked").toBool());
        render(u"privacy-crash-reports-failed"_s);

        QVERIFY(QFile::remove(database));
        QTRY_VERIFY(item(u"crashReportSwitch"_s)->isEnabled());
        click(u"crashReportSwitch"_s);
        QTRY_VERIFY(SentryReporter::isActive());
        QTRY_VERIFY(!item(u"crashReportFailed"_s) || !item(u"crashReportFailed"_s)->isVisible());
        QTRY_VERIFY(item(u"crashReportSwitch"_s)->property("checked").toBool());
        QVERIFY(CrashDumpWriter::handlerPid() > 0);
    }
};

int main(int argc, char *argv[]) {
    if (!TestCrashEndpoint::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestSupportDiagnostics>(argc, argv);
}
#include "tst_SupportDiagnostics.moc"
