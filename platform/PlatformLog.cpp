/*
 * Owns the library's log category and writes its request lines, each passed through
 * PlatformRedaction before it reaches the log.
 */
#include "PlatformLog.h"

#include "tool/network/PlatformRedaction.h"

using namespace Qt::StringLiterals;

namespace quillet::platform {

const QLoggingCategory &lcPlatform() {
    // Built on the first call; C++ makes that initialisation thread-safe.
    static const QLoggingCategory category("quillet.platform", QtDebugMsg);
    return category;
}

void logRequest(const QString &method, const QString &path, int status) {
    if (!lcPlatform().isDebugEnabled())
        return;
    qCDebug(lcPlatform).noquote() << redact(u"%1 %2 -> %3"_s.arg(method, path).arg(status));
}

QString redact(const QString &text, const QStringList &extra) {
    return PlatformRedaction::redact(text, extra);
}

} // namespace quillet::platform
