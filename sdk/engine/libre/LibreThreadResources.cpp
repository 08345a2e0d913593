#include "sdk/ThreadResources.h"

#include <openssl/crypto.h>

namespace tavrel {

void releaseThreadResources() {
    OPENSSL_thread_stop();
}

} // namespace tavrel
