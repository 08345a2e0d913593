/*
 * Frees the calling thread's OpenSSL state; disabling OpenSSL's atexit cleanup must precede its
 * initialisation.
 */
#include "sdk/ThreadResources.h"

#include <openssl/crypto.h>

namespace tavrel {

void releaseThreadResources() {
    OPENSSL_thread_stop();
}

void keepThreadCleanupThroughExit() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace tavrel
