// Lays a crash dump out in the minidump format: threads with their registers, the crashing
// thread's stack, the modules with their GNU build ids, the exception, system and misc info:
// what a report may keep of a crash, and no more. Shared by the crash
// handler program and the in-process writer of the signal handler, so it allocates nothing, uses
// no Qt and calls nothing but memcpy and memset; any thread. x86-64 and ARM64 Linux.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#define RURU_CRASH_DUMPS 1
#include <ucontext.h>
#endif

namespace CrashDumpLayout {

// A thread's registers as the dump records them.
struct Registers {
#if defined(__x86_64__)
    uint64_t general[16]; // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 to r15: the format's order
    uint64_t rip;
    uint64_t eflags;
    uint16_t cs;
    uint16_t ss;
#else
    uint64_t x[29]; // x0 to x28
    uint64_t fp;
    uint64_t lr;
    uint64_t sp;
    uint64_t pc;
    uint32_t pstate;
#endif
    uint64_t stackPointer() const;
};

#ifdef RURU_CRASH_DUMPS
Registers fromContext(const ucontext_t &context);
#endif

struct Thread {
    uint32_t id;
    Registers registers;
    // The end of the mapping the stack pointer lies in: the crashing thread's stack is copied
    // from the stack pointer (rounded down to 8) up to there, at most MaxStack bytes; 0 when
    // unknown.
    uint64_t stackEnd;
    // Where the copy starts instead when that is higher: a thread that ran out of its stack has
    // its stack pointer on the guard page below it, which cannot be read; 0 when none.
    uint64_t stackStart;
};

// The readable stack around a stack pointer, from the lines of /proc/PID/maps one at a time:
// the mapping that holds it, or, when that one cannot be read (the guard page of a stack that
// overflowed), the readable mapping that starts right where it ends. No allocation; any thread.
class StackWindow {
public:
    explicit StackWindow(uint64_t stackPointer) : m_address(stackPointer & ~uint64_t(7)) {}
    // One line "START-END PERMS ..."; false once the window is known.
    bool feed(const char *line);
    // [start, end): start 0 when the copy starts at the stack pointer; end 0 when not found.
    uint64_t start() const { return m_start; }
    uint64_t end() const { return m_end; }

private:
    uint64_t m_address;
    uint64_t m_guardEnd = 0;
    uint64_t m_start = 0;
    uint64_t m_end = 0;
};

constexpr size_t MaxBuildId = 64;
struct Module {
    uint64_t base;
    uint32_t size;
    uint8_t buildId[MaxBuildId];
    uint32_t buildIdSize;
};

// The GNU build id among ELF notes (the bytes of a PT_NOTE segment); false when none fits.
bool readBuildId(const uint8_t *notes, size_t size, Module &module);

struct Exception {
    uint32_t threadId;
    uint32_t signal;
    uint32_t code;
    uint64_t address;
};

struct Process {
    uint32_t pid;
    uint32_t processors;
    uint32_t time; // seconds since the epoch
};

// Copies size bytes of the crashed process's memory at address into to; false when it cannot.
using ReadMemory = bool (*)(void *user, uint64_t address, uint8_t *to, size_t size);

constexpr size_t MaxStack = 512 * 1024;

// Writes the dump into buffer and gives its size; 0 when even the smallest dump does not fit.
// The crashing thread is the entry of the exception's thread id; its stack is left out, not the
// dump, when it does not fit or cannot be read.
size_t write(uint8_t *buffer, size_t capacity, const Thread *threads, size_t threadCount, const Module *modules,
             size_t moduleCount, const Exception &exception, const Process &process, ReadMemory read, void *user);

} // namespace CrashDumpLayout
