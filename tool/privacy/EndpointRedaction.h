// Host names and IP addresses in log text become "[endpoint]"; pure, any thread.
#pragma once

#include "tool/privacy/LineProbe.h"

#include <QString>

namespace Redaction {

// Whether this machine's own addresses ("localhost", 127.0.0.0/8, "::1") are masked too: they
// name no one's host, and a developer reading the console needs to see where a local service
// listens.
enum class Loopback { Masked, Kept };
// Whether the dotted names of a path are masked too ("/tmp/app-demo.Xq3r/state", "qrc:/qt-project.org/imports",
// a bus name "org.freedesktop.Notifications"): they name no host, and the console shows where
// the program runs and what it loads.
enum class Paths { Masked, Kept };

// keepPercentEscapes: a match may not start on the two hex digits of a "%XX" escape.
QString redactEndpoints(QString text, bool keepPercentEscapes = false, Loopback loopback = Loopback::Masked,
                        Paths paths = Paths::Masked);
// The same with the probe of the text, which is kept up to date for what comes after.
QString redactEndpoints(QString text, LineProbe &probe, bool keepPercentEscapes,
                        Loopback loopback = Loopback::Masked, Paths paths = Paths::Masked);
// Whether the text ends with a loopback address and the ":" before a port ("127.0.0.1:",
// "localhost:", "[::1]:").
bool endsWithLoopbackBeforePort(QStringView text);

} // namespace Redaction
