// One pass of the log file's rule set: call ids become tokens, credentials are removed value by
// value, numbers keep their last four digits, endpoints are removed; pure, any thread.
#pragma once

#include "tool/privacy/LineProbe.h"

#include <QString>

namespace Redaction {

QString redactFileOnce(const QString &text);
// The same with the probe of the text, which then describes what the pass gave back: a next
// pass over that reads it without a scan of its own.
QString redactFileOnce(const QString &text, LineProbe &probe);

// The whole file rule set with no probe: every pass runs every rule on the whole line. Slow;
// what PrivacyPolicy::redactLogForFile gives is held to it by the tests and the fuzz target.
QString redactFileUnprobed(const QString &text);

} // namespace Redaction
