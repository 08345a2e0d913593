#include "sdk/LoggingService.h"

#include "sdk/c/ToolboxLog.h"

#include <vector>

namespace tavrel {

namespace {
// Listeners being called in this thread: a listener that logs from its own callback is not
// called again for that line.
thread_local std::vector<const LoggingServiceListener *> tCalling;
} // namespace

std::shared_ptr<LoggingService> LoggingService::get() {
    static std::shared_ptr<LoggingService> instance(new LoggingService());
    return instance;
}

void LoggingService::setDomain(const std::string &domain) {
    std::lock_guard lock(m_mutex);
    m_domain = domain;
}

std::string LoggingService::getDomain() const {
    std::lock_guard lock(m_mutex);
    return m_domain;
}

void LoggingService::setLogLevel(LogLevel level) {
    unsigned int mask = 0;
    for (unsigned int bit = static_cast<unsigned int>(level); bit <= 32; bit <<= 1)
        mask |= bit;
    setLogLevelMask(mask);
}

void LoggingService::setLogLevelMask(unsigned int mask) {
    std::lock_guard lock(m_mutex);
    m_mask = mask;
}

unsigned int LoggingService::getLogLevelMask() const {
    std::lock_guard lock(m_mutex);
    return m_mask;
}

void LoggingService::addListener(const std::shared_ptr<LoggingServiceListener> &listener) {
    if (!listener)
        return;
    std::lock_guard lock(m_mutex);
    for (const auto &l : m_listeners)
        if (l == listener)
            return;
    m_listeners.push_back(listener);
}

void LoggingService::removeListener(const std::shared_ptr<LoggingServiceListener> &listener) {
    std::lock_guard lock(m_mutex);
    m_listeners.remove(listener);
}

void LoggingService::debug(const std::string &msg) { write(getDomain(), LogLevel::Debug, msg); }
void LoggingService::trace(const std::string &msg) { write(getDomain(), LogLevel::Trace, msg); }
void LoggingService::message(const std::string &msg) { write(getDomain(), LogLevel::Message, msg); }
void LoggingService::warning(const std::string &msg) { write(getDomain(), LogLevel::Warning, msg); }
void LoggingService::error(const std::string &msg) { write(getDomain(), LogLevel::Error, msg); }
void LoggingService::fatal(const std::string &msg) { write(getDomain(), LogLevel::Fatal, msg); }

void LoggingService::write(const std::string &domain, LogLevel level, const std::string &msg) {
    std::list<std::shared_ptr<LoggingServiceListener>> listeners;
    bool shown = false;
    {
        std::lock_guard lock(m_mutex);
        shown = (m_mask & static_cast<unsigned int>(level)) != 0;
        if (shown)
            listeners = m_listeners; // a copy: callbacks may change the list
    }
    if (shown) {
        auto self = get();
        for (const auto &listener : listeners) {
            bool busy = false;
            for (auto *calling : tCalling)
                busy = busy || calling == listener.get();
            if (busy)
                continue;
            tCalling.push_back(listener.get());
            listener->onLogMessageWritten(self, domain, level, msg);
            tCalling.pop_back();
        }
    }
    toolboxLog(domain, level, msg);
}

} // namespace tavrel
