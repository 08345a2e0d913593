// Checks a macOS install plan and gives the helper's fixed shell script with its arguments and
// environment; pure functions, any thread.
#pragma once

#include "MacOsInstallPlan.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace MacOsUpdateCommand {

// Empty when the plan may be run, else the first reason.
QString validate(const MacOsInstallPlan &plan);
// The fixed script, the same for every plan validate accepts; empty for any other. The plan's
// values never enter its text: they reach it as positional parameters (see arguments).
QString script(const MacOsInstallPlan &plan);
// For the system shell: "-c", the script, its name, then the plan's eight values as parameters
// 1 to 8. Empty with no script.
QStringList arguments(const MacOsInstallPlan &plan);
// Only a fixed PATH and the user's identity and language pass on to the helper.
QProcessEnvironment sanitizedEnvironment(const QProcessEnvironment &environment);

} // namespace MacOsUpdateCommand
