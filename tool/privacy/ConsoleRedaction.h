// One pass of the console's rule set: a line naming a credential is dropped whole, identities,
// digit runs and endpoints become markers; pure, any thread.
#pragma once

#include <QString>

namespace Redaction {

QString redactConsoleOnce(const QString &text);

} // namespace Redaction
