// Checks a Windows install plan and turns it into the helper's PowerShell script, command line and
// environment; pure functions, any thread.
#pragma once

#include "WindowsInstallPlan.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace WindowsUpdateCommand {

// Comment lines around two function definitions of the script, so that those blocks can be found.
inline constexpr const char *kSignatureLookupBegin = "# BEGIN Get-InstallerSignature";
inline constexpr const char *kSignatureLookupEnd = "# END Get-InstallerSignature";
inline constexpr const char *kInstallerTreeBegin = "# BEGIN New-InstallerTree";
inline constexpr const char *kInstallerTreeEnd = "# END New-InstallerTree";

// Empty when the plan may be run, else the first reason.
QString validate(const WindowsInstallPlan &plan);
// Empty for a plan that validate refuses. Every text of the plan reaches the script as base64
// data, never as code.
QString script(const WindowsInstallPlan &plan);
// The PowerShell host's arguments, the script last as an encoded command; empty with no script.
QStringList arguments(const WindowsInstallPlan &plan);
// The given environment with the module search path reduced to the system's own modules.
QProcessEnvironment sanitizedEnvironment(const QProcessEnvironment &environment, const QString &systemDirectory);
// A PowerShell single-quoted string literal of the text.
QString quote(const QString &text);
// The script text of an encoded-command argument (the inverse of the last of arguments).
QString decodeEncodedCommand(const QString &encoded);

} // namespace WindowsUpdateCommand
