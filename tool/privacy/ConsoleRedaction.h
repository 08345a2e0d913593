// One pass of the console's rule set: a line naming a credential is dropped whole, identities,
// digit runs and endpoints become markers; pure, any thread.
#pragma once

#include "tool/privacy/LineProbe.h"

#include <QString>

namespace Redaction {

QString redactConsoleOnce(const QString &text);
// Whether the pass may skip what its line probe rules out and read runs by hand; without, every
// rule runs on the whole line, as the expressions read it (slow: what the tests and the fuzz
// target hold the shortcuts to).
enum class Shortcuts { Taken, NotTaken };
QString redactConsoleOnce(const QString &text, Shortcuts shortcuts);
// The same with the probe of the text (an unprobed one: no shortcuts), which then describes what
// the pass gave back: a next pass over that reads it without a scan of its own.
QString redactConsoleOnce(const QString &text, LineProbe &probe);
// The whole console rule set without shortcuts.
QString redactConsoleUnprobed(const QString &text);

} // namespace Redaction
