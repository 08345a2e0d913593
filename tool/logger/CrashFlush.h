// The log lines still held in memory, written out when the process is about to die: writers
// that buffer register here, and the crash handler calls run() from its signal handler; a
// process that ends by exit() runs it too. Any thread; run() is async-signal-safe (no lock, no
// allocation).
#pragma once

namespace CrashFlush {

// Writes what one writer holds; must itself be async-signal-safe.
using Function = void (*)(void *context) noexcept;

// False when every slot is taken: the caller then cannot count on the crash path and has to
// write each line at once.
bool add(Function function, void *context);
// Once it returns, no run() reaches the context any more (one under way is waited for).
void remove(void *context);

// Called by the crash handler before the process ends (a fatal signal, std::terminate, a
// fatal Qt message): every registered writer writes what it has buffered.
void run() noexcept;

} // namespace CrashFlush
