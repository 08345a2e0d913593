/*
 * Forwards each SDK log line twice, first unchanged and then with domain and message redacted; the
 * redaction works on QString, hence the conversion from UTF-8 and back.
 */
#include "LoggerListener.h"

#include "tool/privacy/PrivacyPolicy.h"

namespace {
std::string redacted(const std::string &text) {
    return PrivacyPolicy::redactLog(QString::fromUtf8(text.data(), qsizetype(text.size())))
        .toStdString();
}
} // namespace

LoggerListener::LoggerListener() : QObject(nullptr) {
}

void LoggerListener::onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &service,
                                         const std::string &domain, tavrel::LogLevel level,
                                         const std::string &message) {
    emit logReceivedRaw(service, domain, level, message);
    emit logReceived(service, redacted(domain), level, redacted(message));
}
