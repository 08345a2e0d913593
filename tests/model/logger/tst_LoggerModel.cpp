/*
 * Feeds log lines to LoggerModel through the SDK's test hook and through Qt's message handler,
 * then checks where they end up: the log file, the console signal, the crash report's breadcrumbs
 * or the fatal action. Each test gets a fresh temporary folder, a new model and restarted crash
 * reporting, because the console logger and the reporter keep their state in static functions. The
 * folder must be known before the model is made, and the model must be initialised and given its
 * log folder before lines are sent. The later tests cover the configuration switches, the SDK's
 * own log collection and the clearing of the logs.
 */
#include "model/logger/LoggerModel.h"
#include "model/logger/LogsDefaultOn.h"

#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/TestControl.h"
#include "tool/crash/SentryReporter.h"
#include "tool/logger/QtLogger.h"
#include "tool/paths/Paths.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The crash-report service stand-in: takes every report.
class AcceptingTransport : public CrashTransport {
public:
    // Answering true counts the report as delivered, so nothing leaves the machine.
    bool send(const QByteArray &) override { return true; }
};
CrashTransport *acceptingTransport(void *) {
    return new AcceptingTransport;
}
} // namespace

class TestLoggerModel : public QObject {
    Q_OBJECT

private:
    // Not reset in cleanup(): it is replaced by the next init(), after the model has gone, so the
    // log folder outlives the logger that writes into it.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<LoggerModel> m_logger;
    QStringList m_fatal;

    // Reporting on, as with the user's consent; started afresh, so with no breadcrumb yet.
    SentryReporter::Options reporting() const {
        // Used for withdraw() as well as start(), so both work on the same database folder. It
        // needs m_root to be set.
        SentryReporter::Options options;
        options.dsn = u"https://0123456789abcdef0123456789abcdef@reports.invalid/1"_s;
        options.consent = true;
        options.databasePath = m_root->filePath(u"crash"_s);
        options.transportFactory = &acceptingTransport;
        return options;
    }

    // A new file name for each call keeps several configurations in one test apart. The file is
    // closed before the configuration is created from it, so that the text is on disk by then;
    // null means the file could not be opened.
    std::shared_ptr<tavrel::Config> config(const QByteArray &text) {
        const QString path = m_root->filePath(u"rc-%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128)));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(text);
        file.close();
        return tavrel::Config::create(path.toStdString(), "");
    }

    static void sdkLine(const char *domain, tavrel::LogLevel level, const char *message) {
        tavrel::TestControl::injectLog(domain, level, message);
    }

private slots:
    void initTestCase() {
        // Qt Test installs its own message handler; the program runs with the console logger.
        qInstallMessageHandler(&QtLogger::onQtLog);
        // Replaces the ending of the program by a note in m_fatal; otherwise the first fatal line
        // would take the test process with it.
        QtLogger::setFatalAction([this](const QString &message) { m_fatal << message; });
    }

    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Set before the model exists, so that the paths derived from the data folder point into
        // the temporary one and not into the user's.
        qputenv("XDG_DATA_HOME", (m_root->path() + u"/data"_s).toUtf8());
        m_logger = std::make_unique<LoggerModel>();
        m_logger->init();
        m_logger->setStorageReady(m_root->filePath(u"logs"_s));
        // Withdrawing first drops the breadcrumbs of the test before, which the exact counts in
        // the breadcrumb tests depend on.
        SentryReporter::withdraw(reporting());
        QVERIFY(SentryReporter::start(reporting()));
        m_fatal.clear();
    }

    void cleanup() {
        SentryReporter::withdraw(reporting());
        m_logger.reset();
        // The console logger's switch is static and outlives the model. Left on by one test, it
        // would break those that start from a quiet logger.
        QtLogger::enableVerbose(false);
    }

    // The raw line reaches the file, redacted there with the file rules.
    void sdkLinesReachTheFile_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::newRow("debug") << int(tavrel::LogLevel::Debug) << u"DEBUG"_s;
        // Trace has no name of its own in the file: it is written as MESSAGE, like the level below
        // it.
        QTest::newRow("trace") << int(tavrel::LogLevel::Trace) << u"MESSAGE"_s;
        QTest::newRow("message") << int(tavrel::LogLevel::Message) << u"MESSAGE"_s;
        QTest::newRow("warning") << int(tavrel::LogLevel::Warning) << u"WARNING"_s;
        QTest::newRow("error") << int(tavrel::LogLevel::Error) << u"ERROR"_s;
    }

    void sdkLinesReachTheFile() {
        QFETCH(int, level);
        QFETCH(QString, name);
        sdkLine("sip", tavrel::LogLevel(level), "to 192.168.1.20");
        const QString text = m_logger->getLogText();
        QVERIFY2(text.endsWith(u" | "_s + name + u" | sip | to [endpoint]\n"_s), qPrintable(text));
        QVERIFY(!text.contains(u"192.168"_s));
        QCOMPARE(m_logger->logFiles().size(), 1);
    }

    // The program's own Qt lines go through the SDK logging service under the domain "app".
    void qtMessagesReachTheFile() {
        qWarning("pipeline line 10.0.0.2");
        // Waits because a Qt message need not be in the file by the time qWarning() returns,
        // unlike the injected SDK lines, which are checked at once.
        QTRY_VERIFY(m_logger->getLogText().contains(u" | WARNING | app | pipeline line [endpoint]\n"_s));
    }

    // SDK errors become breadcrumbs under their redacted domain; the program's own do not.
    void errorsBecomeBreadcrumbs() {
        // Of these three lines one becomes a breadcrumb: the second is left out for its domain
        // "app", the third for its level.
        sdkLine("host myhost.lan", tavrel::LogLevel::Error, "failed for 10.0.0.1");
        sdkLine("app", tavrel::LogLevel::Error, "own error");
        sdkLine("sip", tavrel::LogLevel::Warning, "only a warning");
        const auto crumbs = SentryReporter::breadcrumbs();
        QCOMPARE(crumbs.size(), 1);
        QCOMPARE(crumbs[0].level, u"error"_s);
        QCOMPARE(crumbs[0].category, u"host [endpoint]"_s);
        QCOMPARE(crumbs[0].text, u"failed for [endpoint]"_s);
    }

    // A fatal SDK line is captured and ends the program even without verbose echo.
    void fatalLineEndsTheProgramWithoutVerbose() {
        QVERIFY(!m_logger->isVerbose());
        sdkLine("sip", tavrel::LogLevel::Fatal, "stack broken at 10.0.0.3");
        // The breadcrumb is there as soon as the line has been injected, while the fatal action
        // may come later and is waited for.
        QCOMPARE(SentryReporter::breadcrumbs().size(), 1);
        QCOMPARE(SentryReporter::breadcrumbs()[0].level, u"fatal"_s);
        QTRY_COMPARE(m_fatal, QStringList{u"stack broken at [endpoint]"_s});
    }

    void echoOnTheConsole_data() {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<bool>("qtOnly");
        QTest::addColumn<bool>("echoed");
        QTest::newRow("quiet") << false << false << false;
        QTest::newRow("verbose") << true << false << true;
        QTest::newRow("verbose, qt only") << true << true << false;
    }

    // Verbose echoes SDK lines; qt only keeps them off the console but in the file.
    void echoOnTheConsole() {
        QFETCH(bool, verbose);
        QFETCH(bool, qtOnly);
        QFETCH(bool, echoed);
        m_logger->enableVerbose(verbose);
        m_logger->enableQtOnly(qtOnly);
        QSignalSpy echo(m_logger.get(), &LoggerModel::tavrelLogReceived);
        QVERIFY(echo.isValid());
        sdkLine("sip", tavrel::LogLevel::Message, "hello");
        // Compared without waiting, so the signal has to be emitted while the line is being
        // logged.
        QCOMPARE(echo.size(), echoed ? 1 : 0);
        // Holds for each of the three rows: the console switches have no effect on the file.
        QVERIFY(m_logger->getLogText().contains(u" | MESSAGE | sip | hello"_s));
    }

    // The command-line switches arrive queued from the console logger; a repeat is silent.
    void switchesFromTheConsoleLogger() {
        QSignalSpy verbose(m_logger.get(), &LoggerModel::verboseEnabledChanged);
        QSignalSpy qtOnly(m_logger.get(), &LoggerModel::qtOnlyEnabledChanged);
        QtLogger::enableVerbose(true);
        QtLogger::enableQtOnly(true);
        QTRY_COMPARE(verbose.size(), 1);
        QTRY_COMPARE(qtOnly.size(), 1);
        QVERIFY(m_logger->isVerbose());
        QVERIFY(m_logger->qtOnlyEnabled());
        // Repeats the values already set; the counts must stay at 1 because the signals stand for
        // changes, not for calls.
        m_logger->enableVerbose(true);
        m_logger->enableQtOnly(true);
        QCOMPARE(verbose.size(), 1);
        QCOMPARE(qtOnly.size(), 1);
    }

    void applyConfig_data() {
        QTest::addColumn<QByteArray>("rc");
        QTest::addColumn<bool>("fileLogging");
        QTest::addColumn<bool>("debugShown");
        // An empty file stands for a new installation: file logging is on, debug lines are not
        // shown.
        QTest::newRow("defaults") << QByteArray() << true << false;
        QTest::newRow("full logs") << QByteArray("[ui]\nfull_logs_enabled=1\n") << true << true;
        QTest::newRow("logs off") << QByteArray("[ui]\nlogs_enabled=0\n") << false << false;
    }

    void applyConfig() {
        QFETCH(QByteArray, rc);
        QFETCH(bool, fileLogging);
        QFETCH(bool, debugShown);
        m_logger->applyConfig(config(rc));
        QCOMPARE(m_logger->fileLoggingEnabled(), fileLogging);
        const unsigned mask = tavrel::LoggingService::get()->getLogLevelMask();
        QCOMPARE((mask & unsigned(tavrel::LogLevel::Debug)) != 0, debugShown);
        // Messages stay in the mask even with file logging off, so switching the file off does not
        // silence the SDK.
        QVERIFY(mask & unsigned(tavrel::LogLevel::Message));
        sdkLine("sip", tavrel::LogLevel::Warning, "after apply");
        QCOMPARE(m_logger->getLogText().contains(u"after apply"_s), fileLogging);
    }

    // The core's own (unredacted) log collection points at the logs folder and stays off, even
    // when something switched it on and file logging is turned on again.
    void sdkLogCollectionStaysOff() {
        QCOMPARE(QString::fromStdString(tavrel::Core::getLogCollectionPath()), Paths::getLogsDirPath());
        QVERIFY(Paths::getLogsDirPath().startsWith(m_root->path()));
        QCOMPARE(tavrel::Core::getLogCollectionPrefix(), std::string("rururarezov"));
        // 50 × 1024 × 1024 bytes.
        QCOMPARE(tavrel::Core::getLogCollectionMaxFileSize(), size_t(52428800));
        QCOMPARE(tavrel::Core::logCollectionEnabled(), tavrel::LogCollectionState::Disabled);
        // Switches the collection on behind the model's back; the next enable(true) has to turn it
        // off again, although it turns file logging on.
        tavrel::Core::enableLogCollection(tavrel::LogCollectionState::Enabled);
        m_logger->enable(true);
        QCOMPARE(tavrel::Core::logCollectionEnabled(), tavrel::LogCollectionState::Disabled);
    }

    void noConfigMeansDefaults() {
        QVERIFY(LoggerModel::logsEnabledFromConfig(nullptr));
        QVERIFY(!LoggerModel::fullLogsEnabledFromConfig(nullptr));
    }

    // File logging is switched on once per installation, never again after that.
    void switchOnOnce() {
        auto off = config("[ui]\nlogs_enabled=0\n");
        // True means that the value was changed: 0 became 1 and the marker was set with it.
        QVERIFY(LogsDefaultOn::switchOnOnce(off));
        QCOMPARE(off->getInt("ui", "logs_enabled", -1), 1);
        QCOMPARE(off->getInt("ui", "logs_switched_on_once", -1), 1);
        // Someone switching logging off afterwards is respected: the marker is found, the answer
        // is false and the 0 stays.
        off->setInt("ui", "logs_enabled", 0);
        QVERIFY(!LogsDefaultOn::switchOnOnce(off));
        QCOMPARE(off->getInt("ui", "logs_enabled", -1), 0);
        // Written to the file, not only in memory.
        auto reread = tavrel::Config::create(off->getFilename(), "");
        QCOMPARE(reread->getInt("ui", "logs_switched_on_once", -1), 1);

        auto absent = config(QByteArray());
        // With no entry there is nothing to switch on, so the answer is false, but the marker is
        // set all the same. The entry stays absent and the default goes on applying.
        QVERIFY(!LogsDefaultOn::switchOnOnce(absent));
        QCOMPARE(absent->getInt("ui", "logs_switched_on_once", -1), 1);
        QVERIFY(!absent->hasEntry("ui", "logs_enabled"));

        auto readOnly = config("[ui]\nlogs_enabled=0\n");
        tavrel::TestControl::forceReadonly(readOnly, true);
        // A configuration that cannot be written is left wholly alone. The marker is missing too,
        // so the one chance is not used up.
        QVERIFY(!LogsDefaultOn::switchOnOnce(readOnly));
        QCOMPARE(readOnly->getInt("ui", "logs_enabled", -1), 0);
        QVERIFY(!readOnly->hasEntry("ui", "logs_switched_on_once"));
        QVERIFY(!LogsDefaultOn::switchOnOnce(nullptr));
    }

    void clearLogs() {
        sdkLine("sip", tavrel::LogLevel::Message, "one");
        QCOMPARE(m_logger->logFiles().size(), 1);
        m_logger->clearLogs();
        // The file itself is gone, not just emptied.
        QVERIFY(m_logger->logFiles().isEmpty());
        QVERIFY(m_logger->getLogText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoggerModel)
#include "tst_LoggerModel.moc"
