// The configuration of a core on the real engine for the interop tests: all three transports
// on loopback, on ports the system chooses, trusting the test's own CA.
#pragma once

#include "sdk/Config.h"

#include <QString>
#include <memory>

std::shared_ptr<tavrel::Config> realEngineConfig(const QString &rootCa);
