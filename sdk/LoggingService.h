// The SDK's process-wide logging service: domains, level mask and listeners; any thread (guarded).
#pragma once

#include "sdk/Enums.h"
#include "sdk/LoggingServiceListener.h"
#include "sdk/Object.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace tavrel {

class LoggingService : public Object {
public:
    // The singleton, made on first use and kept until process exit.
    static std::shared_ptr<LoggingService> get();

    // Domain of the lines written with debug() to fatal().
    void setDomain(const std::string &domain);
    std::string getDomain() const;
    // Shows the given level and every level above it.
    void setLogLevel(LogLevel level);
    void setLogLevelMask(unsigned int mask);
    unsigned int getLogLevelMask() const;

    void addListener(const std::shared_ptr<LoggingServiceListener> &listener);
    void removeListener(const std::shared_ptr<LoggingServiceListener> &listener);

    void debug(const std::string &message);
    void trace(const std::string &message);
    void message(const std::string &message);
    void warning(const std::string &message);
    void error(const std::string &message);
    void fatal(const std::string &message);

    // Writes one line of the given domain: every listener is called once, in the calling
    // thread, when the level passes the mask; then the toolbox handler (vxkt_set_log_handler)
    // gets it when the level passes the toolbox mask. A listener may log or (un)register
    // listeners from its callback; a line it writes from inside its own callback is
    // delivered to the other listeners only, never back to the writer, so that no
    // listener recurses.
    void write(const std::string &domain, LogLevel level, const std::string &message);

private:
    LoggingService() = default;

    mutable std::recursive_mutex m_mutex;
    std::string m_domain = "tavrel";
    unsigned int m_mask = 0x3f & ~1u & ~2u; // message and above
    std::list<std::shared_ptr<LoggingServiceListener>> m_listeners;
};

} // namespace tavrel
