// The platform library's log category and its redacted request line; any thread.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace quillet::platform {

// "quillet.platform", every level on unless the application's logging rules say otherwise.
const QLoggingCategory &lcPlatform();

// One debug line "METHOD path -> status", passed through redact; nothing is formatted while
// debug output of the category is off.
void logRequest(const QString &method, const QString &path, int status);

// Masks credentials in a text (see PlatformRedaction): JSON credential members, Bearer and
// Basic credentials, and every text of extra.
QString redact(const QString &text, const QStringList &extra = {});

} // namespace quillet::platform
