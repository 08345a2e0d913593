// Keeps the software OpenGL driver loaded for the whole life of a test program that draws on the
// X server, so the leak checker can tell its blocks from ours.
//
// Mesa unloads its driver when the last context goes. The blocks the driver keeps in its own
// globals then lie behind unmapped memory: the leak checker reports them as leaks of no module,
// which no suppression can name. Loaded once more here and never unloaded, the driver stays
// mapped until exit and those blocks stay reachable, while a leak of ours is still reported.
#include <dlfcn.h>

namespace {
[[maybe_unused]] const bool s_driverKept = [] {
    return dlopen(RURU_GL_DRIVER, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
}();
} // namespace
