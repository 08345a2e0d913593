// Gives every thread of the program an alternate signal stack of its own, so that the crash
// signal handler (kit/CrashDumpWriter.cpp, which runs on the alternate stack) also runs for a
// thread whose own stack overflowed: without one the kernel cannot deliver the signal and the
// process dies without a dump. Linked into each program that records crashes (an object of the
// program itself, see CMakeLists.txt); any thread. x86-64 and ARM64 Linux.
#pragma once

namespace ThreadAltStack {

// An alternate stack for the calling thread unless it has one already (the sanitizers give
// their threads one); released when the thread ends. True when the thread has one afterwards.
bool ensureForThisThread();

} // namespace ThreadAltStack
