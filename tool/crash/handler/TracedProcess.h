// The crashed process as its crash handler reads it: every thread stopped by ptrace with its
// registers (and where its stack ends), the mappings of /proc/PID/maps and the ELF modules among them with their GNU build
// ids, and its memory; the handler program's only thread. Linux, x86-64 and ARM64.
#pragma once

#include "tool/crash/kit/CrashDumpLayout.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class TracedProcess {
public:
    explicit TracedProcess(pid_t pid) : m_pid(pid) {}
    // Lets every stopped thread go on.
    ~TracedProcess();
    TracedProcess(const TracedProcess &) = delete;
    TracedProcess &operator=(const TracedProcess &) = delete;

    // Stops every thread of the process and reads its registers; false when the kernel refuses
    // to let us trace it (a sandbox, Yama) or it has gone, with no thread left stopped.
    bool stopThreads();
    // The mappings and the modules; false when the process's maps cannot be read.
    bool readMappings();

    // The registers at the fault, which the crashing thread sent: it runs its signal handler now.
    void setCrashingThread(uint32_t id, const CrashDumpLayout::Registers &registers);

    const std::vector<CrashDumpLayout::Thread> &threads() const { return m_threads; }
    const std::vector<CrashDumpLayout::Module> &modules() const { return m_modules; }
    bool read(uint64_t address, uint8_t *to, size_t size) const;

    void detach();

private:
    struct Mapping {
        uint64_t start;
        uint64_t end;
        uint64_t offset;
        unsigned long inode;
        std::string path;
    };
    // The readable stack around a stack pointer (CrashDumpLayout::StackWindow).
    void setStackWindow(CrashDumpLayout::Thread &thread) const;
    void addModule(uint64_t base, uint64_t end);

    pid_t m_pid;
    std::vector<pid_t> m_stopped;
    std::vector<CrashDumpLayout::Thread> m_threads;
    std::vector<Mapping> m_mappings;
    // The lines of /proc/PID/maps as read, for the stack windows.
    std::vector<std::string> m_mapLines;
    std::vector<CrashDumpLayout::Module> m_modules;
};
