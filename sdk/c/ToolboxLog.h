// The toolbox's console log hand-off used by the logging service; any thread.
#pragma once

#include "sdk/Enums.h"

#include <string>

namespace tavrel {

// Hands one line to the handler set with vxkt_set_log_handler when its level passes the
// toolbox mask (vxkt_set_log_level_mask; warnings and above by default). No handler: dropped.
void toolboxLog(const std::string &domain, LogLevel level, const std::string &message);

} // namespace tavrel
