/*
 * Keeps one process-wide certificate check behind a mutex and lets it, or a default rule, decide
 * on each peer.
 */
#include "TlsCertificateCheck.h"

#include <mutex>

namespace tavrel {

namespace {
std::mutex &checkMutex() {
    static std::mutex mutex;
    return mutex;
}
TlsCertificateCheck::Check &installed() {
    static TlsCertificateCheck::Check check;
    return check;
}
} // namespace

void TlsCertificateCheck::install(Check check) {
    std::lock_guard lock(checkMutex());
    installed() = std::move(check);
}

bool TlsCertificateCheck::isInstalled() {
    std::lock_guard lock(checkMutex());
    return bool(installed());
}

bool TlsCertificateCheck::accept(const TlsPeer &peer) {
    Check check;
    {
        std::lock_guard lock(checkMutex());
        // Copied under the lock but called after its release, so a slow check does not hold up
        // install or isInstalled.
        check = installed();
    }
    if (check)
        return check(peer);
    return peer.chainVerified && peer.hostNameMatches;
}

} // namespace tavrel
