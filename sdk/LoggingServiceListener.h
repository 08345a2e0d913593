// Listener of the SDK's logging service; called in the thread that writes the line.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Listener.h"

#include <memory>
#include <string>

namespace tavrel {

class LoggingService;

class LoggingServiceListener : public Listener {
public:
    // Once per line written through the service, synchronously, in the writing thread.
    virtual void onLogMessageWritten(const std::shared_ptr<LoggingService> &service, const std::string &domain,
                                     LogLevel level, const std::string &message) {}
};

} // namespace tavrel
