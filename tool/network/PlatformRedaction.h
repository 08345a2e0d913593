// Masks credentials in a text before it reaches a log line or an error text; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace PlatformRedaction {
// JSON string members named like a credential ("password", "code", "token", ...) become
// "name":"[REDACTED]", and a Bearer or Basic credential becomes "Bearer [REDACTED]". Every
// non-empty text of extra (a secret the caller knows) is masked wherever it appears as well.
QString redact(const QString &text, const QStringList &extra = {});
} // namespace PlatformRedaction
