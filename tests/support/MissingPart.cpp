/*
 * Keeps one process-wide flag for skipped checks and combines it with QtTest's result.
 */
#include "tests/support/MissingPart.h"

#include <atomic>

namespace MissingPart {
namespace {
std::atomic<bool> s_noted{false};
} // namespace

bool required() {
    // Case and outer spaces don't matter; an unset CI reads as empty, hence false.
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1";
}

void note(const QString &) {
    // QSKIP prints the reason.
    s_noted = true;
}

bool noted() {
    return s_noted;
}

int exitCode(int qtestResult) {
    if (qtestResult != 0)
        return qtestResult;
    return noted() ? SkipExitCode : 0;
}

} // namespace MissingPart
