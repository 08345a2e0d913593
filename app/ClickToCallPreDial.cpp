/*
 * Wraps a callback so that it receives plain phone numbers; any other target is dropped without a
 * message.
 */
#include "ClickToCallPreDial.h"

namespace ClickToCallPreDial {

namespace {
bool isPlainNumber(const QString &target) {
    const QStringView digits = target.startsWith(u'+') ? QStringView(target).mid(1) : QStringView(target);
    // A lone "+" leaves nothing here and is no number.
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
} // namespace

std::function<void(const QString &)> presenter(std::function<void(const QString &)> inner) {
    // The returned function owns inner, so the caller need not keep it.
    return [inner = std::move(inner)](const QString &target) {
        if (inner && isPlainNumber(target))
            inner(target);
    };
}

} // namespace ClickToCallPreDial
