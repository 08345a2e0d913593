#include "tool/logger/CrashFlush.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace CrashFlush {

namespace {

// A program has one log writer, briefly two while the profile's writer replaces the first;
// tests make a few more.
constexpr int Slots = 16;

struct Slot {
    // Non-null while the slot is in use; set last on add, cleared first on remove, so that a
    // run that reads it also reads the function stored for it.
    std::atomic<void *> context{nullptr};
    std::atomic<Function> function{nullptr};
};

std::array<Slot, Slots> s_slots;
// What a slot holds while add() fills it in: taken, but not to be run yet.
char s_claimed;
// Runs under way: remove() waits for them before its context may go.
std::atomic<int> s_running{0};

// A process that ends by exit() with a writer still open (a library's exit, a tool's early
// return through exit) runs no destructor of its own: its held lines are written here.
void runAtExit() { run(); }

} // namespace

bool add(Function function, void *context) {
    if (!function || !context)
        return false;
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&runAtExit); });
    for (Slot &slot : s_slots) {
        void *expected = nullptr;
        if (!slot.context.compare_exchange_strong(expected, &s_claimed))
            continue;
        slot.function.store(function);
        slot.context.store(context);
        return true;
    }
    return false;
}

void remove(void *context) {
    for (Slot &slot : s_slots) {
        void *expected = context;
        if (slot.context.compare_exchange_strong(expected, nullptr))
            break;
    }
    while (s_running.load() != 0)
        std::this_thread::yield();
}

void run() noexcept {
    s_running.fetch_add(1);
    for (Slot &slot : s_slots) {
        void *const context = slot.context.load();
        const Function function = slot.function.load();
        if (context && context != &s_claimed && function)
            function(context);
    }
    s_running.fetch_sub(1);
}

} // namespace CrashFlush
