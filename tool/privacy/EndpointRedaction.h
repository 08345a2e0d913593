// Host names and IP addresses in log text become "[endpoint]"; pure, any thread.
#pragma once

#include "tool/privacy/LineProbe.h"

#include <QString>

namespace Redaction {

// keepPercentEscapes: a match may not start on the two hex digits of a "%XX" escape.
QString redactEndpoints(QString text, bool keepPercentEscapes = false);
// The same with the probe of the text, which is kept up to date for what comes after.
QString redactEndpoints(QString text, LineProbe &probe, bool keepPercentEscapes);

} // namespace Redaction
