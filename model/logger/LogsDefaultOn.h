// Switches file logging on once per installation; SDK thread.
#pragma once

#include "sdk/Config.h"

#include <memory>

class LogsDefaultOn {
public:
    // Sets [ui] logs_switched_on_once the first time it runs on a writable configuration and
    // switches [ui] logs_enabled on when it was off. True only when it switched logging on.
    // A user who switches logging off afterwards keeps it off.
    static bool switchOnOnce(const std::shared_ptr<tavrel::Config> &config);
};
