// Host names and IP addresses in log text become "[endpoint]"; pure, any thread.
#pragma once

#include <QString>

namespace Redaction {

// keepPercentEscapes: a match may not start on the two hex digits of a "%XX" escape.
QString redactEndpoints(QString text, bool keepPercentEscapes = false);

} // namespace Redaction
