/*
 * Routes log lines between Qt, the SDK's logging service, the log file and the console. A Qt
 * message enters through onQtLog and is logged to the service under the domain "app"; the listener
 * hands service lines back in two forms, raw for the file writer and redacted for the console and
 * the crash reports. init sets up the service, the listener and the first writer, and until then
 * Qt messages are dropped. The line handlers share one busy flag, which keeps logging done inside
 * them from recursing.
 */
#include "LoggerModel.h"

#include "LoggerListener.h"
#include "RedactedLogWriter.h"

#include "tool/Utils.h"
#include "tool/crash/SentryReporter.h"
#include "tool/logger/QtLogger.h"
#include "tool/paths/Paths.h"

#include "sdk/Core.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace {

// The writer builds its file names from this: the prefix with ".log" for the current file,
// ".1.log" to ".9.log" for older ones. After a change, files under the old prefix are no longer
// rotated, listed or cleared.
const QString kPrefix = u"rururarezov"_s;
constexpr qint64 kMaxFileSize = 5242880;    // 5 MiB per file
constexpr int kMaxFiles = 10;               // the current file and 9 generations
// Entries below warning are written together at most this long after the first of them: a
// write a line cost the SIP traffic's logging most of its time. Warnings and worse go at once.
constexpr std::chrono::milliseconds kFlushInterval(100);
constexpr size_t kMaxCollectionFileSize = 52428800; // 50 MiB; the collection itself stays off

QString fromUtf8(const std::string &text) {
    // The length comes from the string, so a zero byte inside does not cut the text.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Level names of the log file; trace and message lines both read "MESSAGE".
QString fileLevelName(tavrel::LogLevel level) {
    switch (level) {
    case tavrel::LogLevel::Debug:
        return u"DEBUG"_s;
    case tavrel::LogLevel::Warning:
        return u"WARNING"_s;
    case tavrel::LogLevel::Error:
        return u"ERROR"_s;
    case tavrel::LogLevel::Fatal:
        return u"FATAL"_s;
    default:
        return u"MESSAGE"_s;
    }
}

// Clears the busy flag on every way out.
class BusyGuard {
public:
    explicit BusyGuard(bool &busy) : m_busy(busy), m_previous(busy) { m_busy = true; }
    // Restores the earlier value instead of writing false, so a guard nested inside another does
    // not release the outer one.
    ~BusyGuard() { m_busy = m_previous; }

private:
    bool &m_busy;
    bool m_previous;
};

} // namespace

LoggerModel::LoggerModel(QObject *parent) : QObject(parent) {
    QtLogger *console = QtLogger::getInstance();
    // Queued, so the message is handled later from the event loop of this object's thread, not
    // inside the call that logged it.
    connect(console, &QtLogger::qtLogReceivedRaw, this, &LoggerModel::onQtLog, Qt::QueuedConnection);
    connect(console, &QtLogger::requestVerboseEnabled, this, &LoggerModel::enableVerbose,
            Qt::QueuedConnection);
    connect(console, &QtLogger::requestQtOnlyEnabled, this, &LoggerModel::enableQtOnly,
            Qt::QueuedConnection);
    // The console is the context object: the lambda runs in its thread, and the connection ends
    // with it.
    connect(
        this, &LoggerModel::tavrelLogReceived, console,
        [console](const std::string &domain, tavrel::LogLevel level, const std::string &message) {
            console->onTavrelLog(domain, level, message);
        },
        Qt::QueuedConnection);
}

LoggerModel::~LoggerModel() {
    // The service comes from a static getter and may outlive this object, so the listener is taken
    // off it before being released.
    if (m_loggingService && m_listener)
        m_loggingService->removeListener(m_listener);
    m_listener.reset();
    m_loggingService.reset();
    m_writer.reset();
}

void LoggerModel::init() {
    // Each call of setFilterRules replaces the rules of the one before, so further rules belong in
    // this same string, separated by line feeds.
    QLoggingCategory::setFilterRules(u"qt.qml.connections.warning=false"_s);
    m_listener = std::make_shared<LoggerListener>();
    // Automatic connections: a line logged in this object's thread is handled at once, inside the
    // logging call, and one from another thread is queued to this thread. The handlers therefore
    // never overlap, and m_busy can be a plain bool.
    connect(m_listener.get(), &LoggerListener::logReceived, this, &LoggerModel::onTavrelLog);
    connect(m_listener.get(), &LoggerListener::logReceivedRaw, this, &LoggerModel::onTavrelLogForFile);
    m_loggingService = tavrel::LoggingService::get();
    m_loggingService->setDomain("app");
    m_loggingService->setLogLevel(tavrel::LogLevel::Debug);
    // Added after the connections are made, so the first line already finds both handlers.
    m_loggingService->addListener(m_listener);
    // The core's own log collection would write unredacted files: it is pointed at the logs
    // folder and kept off; the only log files are the redacted ones of the writer.
    const QString logsDir = Paths::getLogsDirPath();
    tavrel::Core::setLogCollectionPath(Utils::appStringToCoreString(logsDir));
    tavrel::Core::setLogCollectionPrefix(Utils::appStringToCoreString(kPrefix));
    tavrel::Core::setLogCollectionMaxFileSize(kMaxCollectionFileSize);
    tavrel::Core::enableLogCollection(tavrel::LogCollectionState::Disabled);
    replaceWriter(logsDir);
}

void LoggerModel::replaceWriter(const QString &logsDirectory) {
    // The new writer is built before the old one is destroyed. It opens its file only at its first
    // append, by which time the old one has written what it held.
    m_writer = std::make_unique<RedactedLogWriter>(logsDirectory, kPrefix, kMaxFileSize, kMaxFiles, kFlushInterval);
}

void LoggerModel::setStorageReady(const QString &logsDirectory) {
    replaceWriter(logsDirectory);
}

bool LoggerModel::logsEnabledFromConfig(const std::shared_ptr<tavrel::Config> &config) {
    // Without a configuration or a stored value, logging counts as on; full logs, below, count as
    // off.
    return config ? config->getInt("ui", "logs_enabled", 1) != 0 : true;
}

bool LoggerModel::fullLogsEnabledFromConfig(const std::shared_ptr<tavrel::Config> &config) {
    return config ? config->getInt("ui", "full_logs_enabled", 0) != 0 : false;
}

void LoggerModel::applyConfig(const std::shared_ptr<tavrel::Config> &config) {
    enableFullLogs(fullLogsEnabledFromConfig(config));
    enable(logsEnabledFromConfig(config));
}

void LoggerModel::enable(bool enabled) {
    // Repeated for on and off alike: the flag governs the redacted writer only, and the core's own
    // collection stays disabled even when enabled is true.
    tavrel::Core::enableLogCollection(tavrel::LogCollectionState::Disabled);
    m_fileLogging = enabled;
}

void LoggerModel::enableFullLogs(const bool &full) {
    // The threshold sits in the service, so it limits the file and the console together. Without a
    // service the request is not remembered.
    if (m_loggingService)
        m_loggingService->setLogLevel(full ? tavrel::LogLevel::Debug : tavrel::LogLevel::Message);
}

void LoggerModel::enableVerbose(bool verbose) {
    if (m_verbose == verbose)
        return;
    m_verbose = verbose;
    emit verboseEnabledChanged();
}

void LoggerModel::enableQtOnly(const bool &qtOnly) {
    if (m_qtOnly == qtOnly)
        return;
    m_qtOnly = qtOnly;
    if (m_loggingService)
        m_loggingService->setDomain("app");
    emit qtOnlyEnabledChanged();
}

bool LoggerModel::isVerbose() const {
    return m_verbose;
}

bool LoggerModel::qtOnlyEnabled() const {
    return m_qtOnly;
}

bool LoggerModel::fileLoggingEnabled() const {
    return m_fileLogging;
}

void LoggerModel::onQtLog(QtMsgType type, const QString &message) {
    if (!m_loggingService)
        return;
    const std::string text = Utils::appStringToCoreString(message);
    switch (type) {
    case QtDebugMsg:
        m_loggingService->debug(text);
        break;
    case QtWarningMsg:
        m_loggingService->warning(text);
        break;
    case QtCriticalMsg:
        m_loggingService->error(text);
        break;
    case QtFatalMsg:
        m_loggingService->fatal(text);
        break;
    case QtInfoMsg:
        m_loggingService->message(text);
        break;
    }
}

void LoggerModel::onTavrelLog(const std::shared_ptr<tavrel::LoggingService> &service,
                              const std::string &domain, tavrel::LogLevel level,
                              const std::string &message) {
    Q_UNUSED(service)
    if (m_busy)
        return;
    // Taken only after the test above; made earlier, the guard would set the flag itself and every
    // line would be dropped.
    BusyGuard guard(m_busy);
    // These include the lines onQtLog passed in from the console logger; sent on, they would reach
    // it a second time.
    if (domain == "app")
        return;
    // Comes before the emit below, because a fatal line ends the program once the console logger
    // handles it. The text is the redacted form.
    if (level == tavrel::LogLevel::Fatal)
        SentryReporter::captureFatal(fromUtf8(domain), fromUtf8(message));
    else if (level == tavrel::LogLevel::Error)
        SentryReporter::addErrorBreadcrumb(fromUtf8(domain), fromUtf8(message));
    // A fatal line goes to the console logger even without verbose echo: it ends the program
    // there, and that must not depend on a console switch.
    if ((m_verbose && !m_qtOnly) || level == tavrel::LogLevel::Fatal)
        emit tavrelLogReceived(domain, level, message);
}

void LoggerModel::onTavrelLogForFile(const std::shared_ptr<tavrel::LoggingService> &service,
                                     const std::string &domain, tavrel::LogLevel level,
                                     const std::string &message) {
    Q_UNUSED(service)
    if (m_busy)
        return;
    BusyGuard guard(m_busy);
    if (!m_writer || !m_fileLogging)
        return;
    // append redacts the texts with the file rules itself, which is why the raw line is passed.
    m_writer->append(fromUtf8(domain), fileLevelName(level), fromUtf8(message));
}

void LoggerModel::clearLogs() {
    // No busy test here, as the request must be carried out. The guard keeps a line logged in this
    // thread meanwhile from calling append, which needs the lock that clear is holding.
    BusyGuard guard(m_busy);
    if (m_writer)
        m_writer->clear();
}

QString LoggerModel::getLogText() {
    BusyGuard guard(m_busy);
    // The text joins all generations, oldest first: 10 files of about 5 MiB come to some 50 MiB,
    // and about twice that in memory as UTF-16.
    return m_writer ? m_writer->text() : QString();
}

QStringList LoggerModel::logFiles() {
    return m_writer ? m_writer->files() : QStringList();
}
