// A library loaded at run time whose one thread-local variable holds a block from the heap: the
// loader gives each thread that touches it a small block of its own, which the leak checker must
// scan like any other memory of the thread.
#include <cstdint>
#include <cstdlib>

namespace {
thread_local void *t_held = nullptr;
} // namespace

// Keeps a new block only through this thread's variable; returns where the variable lives.
extern "C" __attribute__((visibility("default"))) std::uintptr_t holdABlock() {
    t_held = std::malloc(100);
    return reinterpret_cast<std::uintptr_t>(&t_held);
}
