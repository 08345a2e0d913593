#include "CrashDumpWriter.h"

#include "tool/logger/CrashFlush.h"

#include <QDir>
#include <QUuid>

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#define RURU_DUMP_WRITER 1
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#endif

#ifdef RURU_DUMP_WRITER
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kMaxModules = 512;
constexpr size_t kMaxBuildId = 64;
constexpr size_t kMaxStackCopy = 512 * 1024;
constexpr size_t kBufferSize = 4 * 1024 * 1024;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kPathSize = 4096;

struct Module {
    uint64_t base;
    uint32_t size;
    uint8_t buildId[kMaxBuildId];
    uint32_t buildIdSize;
};

// Everything the handler needs, prepared before any crash: it allocates nothing.
struct Prepared {
    char dumpPath[kPathSize];
    char metaPath[kPathSize];
    Module modules[kMaxModules];
    size_t moduleCount = 0;
    struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
    bool installed = false;
};

Prepared g_prepared;
uint8_t g_buffer[kBufferSize];
std::mutex g_installMutex;
alignas(16) uint8_t g_altStack[kAltStackSize];

int collectModule(dl_phdr_info *info, size_t, void *) {
    Prepared &p = g_prepared;
    if (p.moduleCount >= kMaxModules)
        return 1;
    uint64_t low = UINT64_MAX, high = 0;
    Module m{};
    for (int k = 0; k < info->dlpi_phnum; ++k) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[k];
        if (ph.p_type == PT_LOAD) {
            low = std::min<uint64_t>(low, info->dlpi_addr + ph.p_vaddr);
            high = std::max<uint64_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
        } else if (ph.p_type == PT_NOTE && m.buildIdSize == 0) {
            const auto *at = reinterpret_cast<const uint8_t *>(info->dlpi_addr + ph.p_vaddr);
            const uint8_t *end = at + ph.p_memsz;
            while (at + sizeof(ElfW(Nhdr)) <= end) {
                const auto *note = reinterpret_cast<const ElfW(Nhdr) *>(at);
                const uint8_t *name = at + sizeof(ElfW(Nhdr));
                const uint8_t *desc = name + ((note->n_namesz + 3) & ~3u);
                if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0
                    && note->n_descsz <= kMaxBuildId && desc + note->n_descsz <= end) {
                    std::memcpy(m.buildId, desc, note->n_descsz);
                    m.buildIdSize = note->n_descsz;
                    break;
                }
                at = desc + ((note->n_descsz + 3) & ~3u);
            }
        }
    }
    if (high <= low)
        return 0;
    m.base = low;
    m.size = uint32_t(std::min<uint64_t>(high - low, UINT32_MAX));
    p.modules[p.moduleCount++] = m;
    return 0;
}

// A bump writer over the static buffer; every block at a multiple of 4.
struct Out {
    size_t size = 0;
    bool ok = true;
    uint32_t reserve(size_t bytes) {
        size = (size + 3) & ~size_t(3);
        if (size + bytes > kBufferSize) {
            ok = false;
            return 0;
        }
        const uint32_t at = uint32_t(size);
        std::memset(g_buffer + size, 0, bytes);
        size += bytes;
        return at;
    }
    template <typename T> void put(uint32_t at, T value) { std::memcpy(g_buffer + at, &value, sizeof value); }
};

// The end of the mapping that holds the address, read from /proc/self/maps with plain system
// calls; 0 when not found.
uint64_t mappingEnd(uint64_t address) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char chunk[4096];
    char line[512];
    size_t used = 0;
    uint64_t found = 0;
    ssize_t got;
    while (!found && (got = read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t k = 0; k < got && !found; ++k) {
            if (chunk[k] != '\n') {
                if (used + 1 < sizeof line)
                    line[used++] = chunk[k];
                continue;
            }
            line[used] = '\0';
            used = 0;
            uint64_t start = 0, end = 0;
            const char *c = line;
            const auto hex = [&c](uint64_t &v) {
                for (; *c; ++c) {
                    const char d = *c;
                    const int n = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
                    if (n < 0)
                        break;
                    v = v * 16 + uint64_t(n);
                }
            };
            hex(start);
            if (*c != '-')
                continue;
            ++c;
            hex(end);
            if (address >= start && address < end)
                found = end;
        }
    }
    close(fd);
    return found;
}

// Raw stack bytes, redzones of an instrumented build included: copied without the checks.
__attribute__((no_sanitize("address"))) void copyRaw(uint8_t *to, const uint8_t *from, size_t size) {
    for (size_t k = 0; k < size; ++k)
        to[k] = from[k];
}

void writeAll(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

constexpr uint32_t kStreams = 5;

void writeDump(int signal, const siginfo_t *info, const ucontext_t *context) {
    Out out;
    const uint32_t header = out.reserve(32 + 12 * kStreams);
    out.put<uint32_t>(header, 0x504D444D);
    out.put<uint32_t>(header + 4, 0xA793);
    out.put<uint32_t>(header + 8, kStreams);
    out.put<uint32_t>(header + 12, 32);
    out.put<uint32_t>(header + 20, uint32_t(time(nullptr)));
    const auto directory = [&](int index, uint32_t type, uint32_t size, uint32_t rva) {
        out.put<uint32_t>(header + 32 + 12 * index, type);
        out.put<uint32_t>(header + 36 + 12 * index, size);
        out.put<uint32_t>(header + 40 + 12 * index, rva);
    };
    const uint32_t threadId = uint32_t(syscall(SYS_gettid));

    // The thread's registers as the format's context of the architecture.
#if defined(__x86_64__)
    const uint16_t architecture = 9;
    const uint32_t contextSize = 1232;
    const uint32_t ctx = out.reserve(contextSize);
    const greg_t *g = context->uc_mcontext.gregs;
    out.put<uint32_t>(ctx + 48, 0x00100003); // control and integer registers
    out.put<uint16_t>(ctx + 56, uint16_t(g[REG_CSGSFS] & 0xFFFF));
    out.put<uint32_t>(ctx + 68, uint32_t(g[REG_EFL]));
    const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (int k = 0; k < 16; ++k)
        out.put<uint64_t>(ctx + 120 + 8 * k, uint64_t(g[order[k]]));
    out.put<uint64_t>(ctx + 248, uint64_t(g[REG_RIP]));
    const uint64_t sp = uint64_t(g[REG_RSP]);
#else
    const uint16_t architecture = 12;
    const uint32_t contextSize = 912;
    const uint32_t ctx = out.reserve(contextSize);
    const mcontext_t &m = context->uc_mcontext;
    out.put<uint32_t>(ctx, 0x00400003);
    out.put<uint32_t>(ctx + 4, uint32_t(m.pstate));
    for (int k = 0; k < 29; ++k)
        out.put<uint64_t>(ctx + 8 + 8 * k, m.regs[k]);
    out.put<uint64_t>(ctx + 240, m.regs[29]);
    out.put<uint64_t>(ctx + 248, m.regs[30]);
    out.put<uint64_t>(ctx + 256, m.sp);
    out.put<uint64_t>(ctx + 264, m.pc);
    const uint64_t sp = m.sp;
#endif

    // The stack from the stack pointer to the end of its mapping, at most 512 KiB.
    const uint64_t stackStart = sp & ~uint64_t(7);
    const uint64_t end = mappingEnd(stackStart);
    const size_t stackSize = end > stackStart ? size_t(std::min<uint64_t>(end - stackStart, kMaxStackCopy)) : 0;
    const uint32_t stack = out.reserve(stackSize);
    if (out.ok && stackSize)
        copyRaw(g_buffer + stack, reinterpret_cast<const uint8_t *>(stackStart), stackSize);

    const uint32_t threads = out.reserve(4 + 48);
    out.put<uint32_t>(threads, 1);
    out.put<uint32_t>(threads + 4, threadId);
    out.put<uint64_t>(threads + 4 + 24, stackSize ? stackStart : 0);
    out.put<uint32_t>(threads + 4 + 32, uint32_t(stackSize));
    out.put<uint32_t>(threads + 4 + 36, stackSize ? stack : 0);
    out.put<uint32_t>(threads + 4 + 40, contextSize);
    out.put<uint32_t>(threads + 4 + 44, ctx);
    directory(0, 3, 4 + 48, threads);

    const Prepared &p = g_prepared;
    const uint32_t modules = out.reserve(4 + 108 * p.moduleCount);
    out.put<uint32_t>(modules, uint32_t(p.moduleCount));
    for (size_t k = 0; k < p.moduleCount && out.ok; ++k) {
        const uint32_t entry = modules + 4 + 108 * uint32_t(k);
        out.put<uint64_t>(entry, p.modules[k].base);
        out.put<uint32_t>(entry + 8, p.modules[k].size);
        // No path: a folder name may name the user, and the filter drops names in any case.
        const uint32_t name = out.reserve(6);
        out.put<uint32_t>(entry + 20, name);
        if (p.modules[k].buildIdSize) {
            const uint32_t cv = out.reserve(4 + p.modules[k].buildIdSize);
            out.put<uint32_t>(cv, 0x4270454C); // "LEpB": the GNU build id
            std::memcpy(g_buffer + cv + 4, p.modules[k].buildId, p.modules[k].buildIdSize);
            out.put<uint32_t>(entry + 76, 4 + p.modules[k].buildIdSize);
            out.put<uint32_t>(entry + 80, cv);
        }
    }
    directory(1, 4, uint32_t(4 + 108 * p.moduleCount), modules);

    const uint32_t exception = out.reserve(168);
    out.put<uint32_t>(exception, threadId);
    out.put<uint32_t>(exception + 8, uint32_t(signal));
    out.put<uint32_t>(exception + 12, uint32_t(info ? info->si_code : 0));
    out.put<uint64_t>(exception + 24, info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0);
    out.put<uint32_t>(exception + 160, contextSize);
    out.put<uint32_t>(exception + 164, ctx);
    directory(2, 6, 168, exception);

    const uint32_t system = out.reserve(56);
    out.put<uint16_t>(system, architecture);
    out.put<uint8_t>(system + 6, uint8_t(std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), 255)));
    out.put<uint32_t>(system + 20, 0x8201); // Linux
    const uint32_t version = out.reserve(6);
    out.put<uint32_t>(system + 24, version);
    directory(3, 7, 56, system);

    const uint32_t misc = out.reserve(24);
    out.put<uint32_t>(misc, 24);
    out.put<uint32_t>(misc + 4, 1);
    out.put<uint32_t>(misc + 8, uint32_t(getpid()));
    directory(4, 15, 24, misc);

    if (!out.ok)
        return;
    const int fd = open(p.dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, g_buffer, out.size);
    close(fd);
    const int meta = open(p.metaPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (meta >= 0)
        close(meta);
}

void onCrash(int signal, siginfo_t *info, void *context) {
    // One dump per process: a crash inside the writer, or in a second thread, only dies.
    static volatile sig_atomic_t entered = 0;
    if (!entered) {
        entered = 1;
        // The log lines still held go to their files first: they tell what led here, and the
        // dump may not finish.
        CrashFlush::run();
        writeDump(signal, info, static_cast<const ucontext_t *>(context));
    }
    // The handler was reset on entry: returning re-runs the faulting instruction, or lets
    // abort() go on, and the process dies of its signal. A signal sent from outside is raised
    // again.
    if (info && info->si_code <= 0)
        raise(signal);
}

bool copyPath(char (&to)[kPathSize], const QByteArray &from) {
    if (from.size() + 1 > qsizetype(kPathSize))
        return false;
    std::memcpy(to, from.constData(), size_t(from.size()) + 1);
    return true;
}

} // namespace

bool CrashDumpWriter::install(const QString &databasePath) {
    std::lock_guard lock(g_installMutex);
    Prepared &p = g_prepared;
    if (p.installed)
        return true;
    const QString base = QDir(databasePath).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!copyPath(p.dumpPath, QFile::encodeName(base + QStringLiteral(".dmp")))
        || !copyPath(p.metaPath, QFile::encodeName(base + QStringLiteral(".meta"))))
        return false;
    p.moduleCount = 0;
    dl_iterate_phdr(&collectModule, nullptr);
    stack_t alternate{};
    alternate.ss_sp = g_altStack;
    alternate.ss_size = sizeof g_altStack;
    if (sigaltstack(&alternate, nullptr) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = &onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t k = 0; k < std::size(kSignals); ++k)
        sigaction(kSignals[k], &action, &p.previous[k]);
    p.installed = true;
    return true;
}

void CrashDumpWriter::uninstall() {
    std::lock_guard lock(g_installMutex);
    Prepared &p = g_prepared;
    if (!p.installed)
        return;
    for (size_t k = 0; k < std::size(kSignals); ++k)
        sigaction(kSignals[k], &p.previous[k], nullptr);
    p.installed = false;
}
#else
bool CrashDumpWriter::install(const QString &) {
    return false;
}

void CrashDumpWriter::uninstall() {}
#endif
