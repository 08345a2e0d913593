// The toolbox's console log hand-off: the handler and level mask the C interface sets, and the
// logging service's lines handed to them. Apart from the rest of the C interface, which reaches
// the whole core: the logging service needs only this.
#include "sdk/c/ToolboxLog.h"

#include "sdk/c/tavrel_c.h"

#include <atomic>
#include <cstdarg>

namespace {
std::atomic<VxktLogHandler> gHandler{nullptr};
std::atomic<unsigned int> gMask{VXKT_LOG_WARNING | VXKT_LOG_ERROR | VXKT_LOG_FATAL};

void callHandler(VxktLogHandler handler, const char *domain, VxktLogLevel level, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    handler(domain, level, fmt, args);
    va_end(args);
}
} // namespace

namespace tavrel {
void toolboxLog(const std::string &domain, LogLevel level, const std::string &message) {
    const VxktLogHandler handler = gHandler.load();
    if (!handler || (gMask.load() & static_cast<unsigned int>(level)) == 0)
        return;
    callHandler(handler, domain.c_str(), static_cast<VxktLogLevel>(level), "%s", message.c_str());
}
} // namespace tavrel

extern "C" {

void vxkt_set_log_handler(VxktLogHandler handler) {
    gHandler = handler;
}

void vxkt_set_log_level_mask(unsigned int mask) {
    gMask = mask;
}

} // extern "C"
