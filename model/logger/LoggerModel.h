// The log hub: joins Qt messages, SDK lines and the console switches, and feeds the log file,
// the console and the crash-report kit; lives in the SDK thread.
#pragma once

#include "sdk/Config.h"
#include "sdk/LoggingService.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <string>

class LoggerListener;
class RedactedLogWriter;

class LoggerModel : public QObject {
    Q_OBJECT

public:
    explicit LoggerModel(QObject *parent = nullptr);
    ~LoggerModel() override;

    // Logging service, listener and the first log writer.
    // Called right after construction, before the owner moves to the SDK thread.
    void init();
    // Replaces the writer by one in the given logs directory; the old one flushes and goes.
    void setStorageReady(const QString &logsDirectory);
    void applyConfig(const std::shared_ptr<tavrel::Config> &config);
    static bool logsEnabledFromConfig(const std::shared_ptr<tavrel::Config> &config);
    static bool fullLogsEnabledFromConfig(const std::shared_ptr<tavrel::Config> &config);

    // Switches writing to the log files.
    void enable(bool enabled);
    bool isVerbose() const;
    bool qtOnlyEnabled() const;
    bool fileLoggingEnabled() const;

    void clearLogs();
    QString getLogText();
    QStringList logFiles();

public slots:
    void enableFullLogs(const bool &full);
    void enableVerbose(bool verbose);
    void enableQtOnly(const bool &qtOnly);
    void onQtLog(QtMsgType type, const QString &message);
    void onTavrelLog(const std::shared_ptr<tavrel::LoggingService> &service, const std::string &domain,
                     tavrel::LogLevel level, const std::string &message);
    void onTavrelLogForFile(const std::shared_ptr<tavrel::LoggingService> &service,
                            const std::string &domain, tavrel::LogLevel level,
                            const std::string &message);

signals:
    void tavrelLogReceived(std::string domain, tavrel::LogLevel level, std::string message);
    void verboseEnabledChanged();
    void qtOnlyEnabledChanged();

private:
    void replaceWriter(const QString &logsDirectory);

    bool m_verbose = false;
    // Set while a line is handled or the writer is read or cleared; lines arriving meanwhile
    // (logged from inside that work) are dropped rather than recursing.
    bool m_busy = false;
    bool m_fileLogging = true;
    std::unique_ptr<RedactedLogWriter> m_writer;
    bool m_qtOnly = false;
    std::shared_ptr<LoggerListener> m_listener;
    std::shared_ptr<tavrel::LoggingService> m_loggingService;
};
