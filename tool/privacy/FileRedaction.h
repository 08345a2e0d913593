// One pass of the log file's rule set: call ids become tokens, credentials are removed value by
// value, numbers keep their last four digits, endpoints are removed; pure, any thread.
#pragma once

#include <QString>

namespace Redaction {

QString redactFileOnce(const QString &text);

} // namespace Redaction
