// Receives every line of the SDK logging service and passes it on raw and redacted; called in
// whatever thread logs, lives in the thread that made it.
#pragma once

#include "sdk/LoggingService.h"
#include "sdk/LoggingServiceListener.h"

#include <QObject>
#include <memory>
#include <string>

class LoggerListener : public QObject, public tavrel::LoggingServiceListener {
    Q_OBJECT

public:
    LoggerListener();

    void onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &service,
                             const std::string &domain, tavrel::LogLevel level,
                             const std::string &message) override;

signals:
    // Domain and message redacted with the console rules.
    void logReceived(std::shared_ptr<tavrel::LoggingService> service, std::string domain,
                     tavrel::LogLevel level, std::string message);
    // The line as the SDK wrote it; the file writer redacts it with the file rules.
    void logReceivedRaw(std::shared_ptr<tavrel::LoggingService> service, std::string domain,
                        tavrel::LogLevel level, std::string message);
};
