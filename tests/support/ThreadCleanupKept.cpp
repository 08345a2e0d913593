// Keeps OpenSSL's end-of-thread clean-up in force up to the end of a test program, as the
// program's main does for the softphone: a test's last access manager lets Qt's network thread
// go before the thread has ended, and a thread that drew random numbers for its TLS handshakes
// and ended only after the exit's clean-up of the library left its generators allocated, a leak
// report at the program's end that no check of ours had made.
#include "sdk/ThreadResources.h"

namespace {
[[maybe_unused]] const bool s_threadCleanupKept = [] {
    tavrel::keepThreadCleanupThroughExit();
    return true;
}();
} // namespace
