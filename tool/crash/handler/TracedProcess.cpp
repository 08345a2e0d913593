/*
 * Stops another process's threads by ptrace and collects what a dump needs: registers, loaded
 * modules and the stack range of each thread. The calls build on each other: stopThreads fills the
 * thread list, readMappings keeps the map lines and gives those threads their stack windows, and
 * setCrashingThread then needs both. Memory is copied with process_vm_readv, for the dump writer
 * as well as for the ELF headers read here. The threads stand still until detach, which the
 * destructor runs, so the object must outlive the writing of the dump.
 */
#include "TracedProcess.h"

#include <dirent.h>
#include <elf.h>
#include <link.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds against a process that is not what it claims to be.
constexpr size_t kMaxThreads = 4096;
constexpr size_t kMaxModules = 1024;
// In bytes: a longer note segment is cut to this size, and a build id beyond the cut is not found.
constexpr size_t kMaxNotes = 4096;
constexpr size_t kMaxHeaders = 64;

CrashDumpLayout::Registers fromPtrace(const user_regs_struct &u) {
    CrashDumpLayout::Registers r{};
#if defined(__x86_64__)
    // The order is that of the x86-64 register numbers (rax 0, rcx 1, rdx 2, rbx 3), not that of
    // user_regs_struct, so the fields are listed one by one.
    const uint64_t general[16] = {u.rax, u.rcx, u.rdx, u.rbx, u.rsp, u.rbp, u.rsi, u.rdi,
                                  u.r8,  u.r9,  u.r10, u.r11, u.r12, u.r13, u.r14, u.r15};
    std::memcpy(r.general, general, sizeof general);
    r.rip = u.rip;
    r.eflags = u.eflags;
    r.cs = uint16_t(u.cs);
    r.ss = uint16_t(u.ss);
#else
    // On 64-bit Arm, x29 is the frame pointer and x30 the link register; they have fields of their
    // own, and the loop ends at x28.
    for (int k = 0; k < 29; ++k)
        r.x[k] = u.regs[k];
    r.fp = u.regs[29];
    r.lr = u.regs[30];
    r.sp = u.sp;
    r.pc = u.pc;
    r.pstate = uint32_t(u.pstate);
#endif
    return r;
}

std::vector<pid_t> threadIds(pid_t pid) {
    std::vector<pid_t> ids;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    DIR *dir = opendir(path);
    if (!dir)
        return ids;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        // Accepts names that are a number to the last character, which drops "." and "..".
        if (end != entry->d_name && *end == '\0' && id > 0 && ids.size() < kMaxThreads)
            ids.push_back(pid_t(id));
    }
    closedir(dir);
    return ids;
}

} // namespace

TracedProcess::~TracedProcess() {
    detach();
}

// True once at least one thread is seized, even if its registers could not be read. Any seize
// error other than a thread that has ended lets go of the threads taken so far.
bool TracedProcess::stopThreads() {
    // Threads started while we attach are missed; the crashing one is waiting for us.
    for (const pid_t id : threadIds(m_pid)) {
        // Seized rather than attached: no stop signal is left queued behind us.
        if (ptrace(PTRACE_SEIZE, id, nullptr, nullptr) != 0) {
            if (errno == ESRCH)
                continue; // the thread ended meanwhile
            detach();
            return false;
        }
        // Recorded before the interrupt, so that detach also covers a thread whose stop or
        // register read fails below.
        m_stopped.push_back(id);
        int status = 0;
        // The interrupt merely asks for the stop; registers can be read after waitpid reports it.
        // __WALL is needed because threads made by clone may not be waited for otherwise.
        if (ptrace(PTRACE_INTERRUPT, id, nullptr, nullptr) != 0 || waitpid(id, &status, __WALL) != id
            || !WIFSTOPPED(status))
            continue;
        user_regs_struct regs{};
        iovec io{&regs, sizeof regs};
        if (ptrace(PTRACE_GETREGSET, id, reinterpret_cast<void *>(NT_PRSTATUS), &io) != 0)
            continue;
        m_threads.push_back({uint32_t(id), fromPtrace(regs), 0, 0});
    }
    if (m_stopped.empty())
        return false;
    return true;
}

// Replaces the registers ptrace read, which show the thread after the fault, with those given by
// the caller. A thread missing from the list is added. The stack pointer may differ, so its window
// is worked out again.
void TracedProcess::setCrashingThread(uint32_t id, const CrashDumpLayout::Registers &registers) {
    auto it = std::find_if(m_threads.begin(), m_threads.end(), [id](const auto &t) { return t.id == id; });
    if (it == m_threads.end())
        it = m_threads.insert(m_threads.end(), CrashDumpLayout::Thread{id, registers, 0, 0});
    it->registers = registers;
    setStackWindow(*it);
}

// Emptying the list makes a second call harmless, as when stopThreads fails and the destructor
// follows.
void TracedProcess::detach() {
    for (const pid_t id : m_stopped)
        ptrace(PTRACE_DETACH, id, nullptr, nullptr);
    m_stopped.clear();
}

// A partial copy counts as failure, though the start of the buffer may already be overwritten.
bool TracedProcess::read(uint64_t address, uint8_t *to, size_t size) const {
    iovec local{to, size};
    iovec remote{reinterpret_cast<void *>(address), size};
    return process_vm_readv(m_pid, &local, 1, &remote, 1, 0) == ssize_t(size);
}

bool TracedProcess::readMappings() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/maps", int(m_pid));
    FILE *maps = std::fopen(path, "re");
    if (!maps)
        return false;
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        Mapping m{};
        int pathAt = 0;
        char permissions[8];
        // Five conversions make a usable line: start, end, permissions, offset and inode. The
        // device is skipped and %n is not counted; it gives the position of the path, which is
        // empty for an anonymous mapping.
        if (std::sscanf(line, "%" SCNx64 "-%" SCNx64 " %7s %" SCNx64 " %*s %lu %n", &m.start, &m.end, permissions,
                        &m.offset, &m.inode, &pathAt)
            < 5)
            continue;
        m_mapLines.emplace_back(line);
        m.path = line + pathAt;
        while (!m.path.empty() && (m.path.back() == '\n' || m.path.back() == ' '))
            m.path.pop_back();
        m_mappings.push_back(std::move(m));
    }
    std::free(line);
    std::fclose(maps);

    // A module starts at a file's mapping of offset 0 that holds an ELF header and runs over the
    // mappings of the same file that follow.
    for (size_t k = 0; k < m_mappings.size() && m_modules.size() < kMaxModules; ++k) {
        const Mapping &first = m_mappings[k];
        if (first.offset != 0 || first.inode == 0 || first.path.empty() || first.path[0] != '/')
            continue;
        // For mappings of one file at 0x1000-0x2000 and 0x2000-0x5000 the module spans
        // 0x1000-0x5000. The first mapping with another inode or path ends it.
        uint64_t end = first.end;
        for (size_t n = k + 1; n < m_mappings.size() && m_mappings[n].inode == first.inode
                               && m_mappings[n].path == first.path;
             ++n)
            end = m_mappings[n].end;
        addModule(first.start, end);
    }
    for (CrashDumpLayout::Thread &thread : m_threads)
        setStackWindow(thread);
    return true;
}

// Feeds the map lines in file order until the window wants no more, so readMappings must have
// stored them first.
void TracedProcess::setStackWindow(CrashDumpLayout::Thread &thread) const {
    CrashDumpLayout::StackWindow window(thread.registers.stackPointer());
    for (const std::string &line : m_mapLines)
        if (!window.feed(line.c_str()))
            break;
    thread.stackStart = window.start();
    thread.stackEnd = window.end();
}

void TracedProcess::addModule(uint64_t base, uint64_t end) {
    ElfW(Ehdr) header;
    // The limit on the header count also keeps the next read inside the fixed array. Whatever
    // fails a check is left out of the module list without an error.
    if (!read(base, reinterpret_cast<uint8_t *>(&header), sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum > kMaxHeaders)
        return;
    ElfW(Phdr) headers[kMaxHeaders];
    if (!read(base + header.e_phoff, reinterpret_cast<uint8_t *>(headers), sizeof(ElfW(Phdr)) * header.e_phnum))
        return;
    // Where the file's first loaded page lies tells how far the module was moved.
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    uint64_t firstLoad = UINT64_MAX;
    for (int k = 0; k < header.e_phnum; ++k)
        if (headers[k].p_type == PT_LOAD)
            firstLoad = std::min<uint64_t>(firstLoad, headers[k].p_vaddr & ~(page - 1));
    if (firstLoad == UINT64_MAX)
        return;
    // With 4096-byte pages, a first segment at 0x1234 rounds down to 0x1000; a base of 0x555000
    // then gives a bias of 0x554000, and a note at 0x1300 is read from 0x555300.
    const uint64_t bias = base - firstLoad;
    CrashDumpLayout::Module module{};
    module.base = base;
    module.size = uint32_t(std::min<uint64_t>(end - base, UINT32_MAX));
    // Note segments are tried until one yields a build id; a module without one is still listed.
    for (int k = 0; k < header.e_phnum && module.buildIdSize == 0; ++k) {
        if (headers[k].p_type != PT_NOTE)
            continue;
        uint8_t notes[kMaxNotes];
        const size_t size = std::min<size_t>(headers[k].p_memsz, kMaxNotes);
        if (read(bias + headers[k].p_vaddr, notes, size))
            CrashDumpLayout::readBuildId(notes, size, module);
    }
    m_modules.push_back(module);
}
