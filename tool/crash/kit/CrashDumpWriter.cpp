#include "CrashDumpWriter.h"

#include "CrashDumpLayout.h"
#include "CrashHandlerWire.h"
#include "WholeTransfer.h"
#include "tool/logger/CrashFlush.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#ifdef RURU_CRASH_DUMPS
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

#ifdef RURU_CRASH_DUMPS
namespace {

using WholeTransfer::sendAll;
using WholeTransfer::writeAll;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kMaxModules = 512;
constexpr size_t kBufferSize = 4 * 1024 * 1024;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kPathSize = 4096;
// How long a starting handler may take to say it waits, and a crash's dump to be written.
constexpr int kHandlerReadyMs = 5000;
constexpr int kHandlerDumpMs = 20000;
constexpr int kHandlerExitMs = 2000;

using CrashDumpLayout::Module;

// Everything the signal handler needs, prepared before any crash: it allocates nothing.
struct Prepared {
    char dumpPath[kPathSize];
    char metaPath[kPathSize];
    Module modules[kMaxModules];
    size_t moduleCount = 0;
    struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
    bool installed = false;
    int handlerFd = -1; // our end of the handler's socket
    pid_t handlerPid = 0;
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
            CrashDumpLayout::readBuildId(reinterpret_cast<const uint8_t *>(info->dlpi_addr + ph.p_vaddr), ph.p_memsz, m);
        }
    }
    if (high <= low)
        return 0;
    m.base = low;
    m.size = uint32_t(std::min<uint64_t>(high - low, UINT32_MAX));
    p.modules[p.moduleCount++] = m;
    return 0;
}

// The readable stack around the stack pointer (CrashDumpLayout::StackWindow), read from
// /proc/self/maps with plain system calls.
CrashDumpLayout::StackWindow stackWindow(uint64_t stackPointer) {
    CrashDumpLayout::StackWindow window(stackPointer);
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return window;
    char chunk[4096];
    char line[512];
    size_t used = 0;
    bool more = true;
    ssize_t got;
    while (more && (got = read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t k = 0; k < got && more; ++k) {
            if (chunk[k] != '\n') {
                if (used + 1 < sizeof line)
                    line[used++] = chunk[k];
                continue;
            }
            line[used] = '\0';
            used = 0;
            more = window.feed(line);
        }
    }
    close(fd);
    return window;
}

// Raw stack bytes, redzones of an instrumented build included: copied without the checks.
__attribute__((no_sanitize("address"))) bool copyRaw(void *, uint64_t address, uint8_t *to, size_t size) {
    const auto *from = reinterpret_cast<const uint8_t *>(address);
    for (size_t k = 0; k < size; ++k)
        to[k] = from[k];
    return true;
}

// One byte from the handler within the time-out; 0 when none came (closed, timed out).
char readReply(int fd, int timeoutMs) {
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed = (now.tv_sec - began.tv_sec) * 1000 + (now.tv_nsec - began.tv_nsec) / 1000000;
        if (elapsed >= timeoutMs)
            return 0;
        pollfd wait{fd, POLLIN, 0};
        // The handler stops this thread while it reads it: the wait may be interrupted.
        const int ready = poll(&wait, 1, int(timeoutMs - elapsed));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char reply = 0;
        const ssize_t n = read(fd, &reply, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 ? reply : 0;
    }
}

CrashDumpLayout::Exception exceptionOf(int signal, const siginfo_t *info) {
    return {uint32_t(syscall(SYS_gettid)), uint32_t(signal), uint32_t(info ? info->si_code : 0),
            info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0};
}

// The handler program writes the dump of every thread; true once it has.
bool handOver(int signal, const siginfo_t *info, const ucontext_t *context) {
    const Prepared &p = g_prepared;
    if (p.handlerFd < 0)
        return false;
    CrashHandlerWire::Crash crash{};
    crash.magic = CrashHandlerWire::Magic;
    crash.pid = uint32_t(getpid());
    crash.exception = exceptionOf(signal, info);
    crash.registers = CrashDumpLayout::fromContext(*context);
    if (!sendAll(p.handlerFd, &crash, sizeof crash))
        return false;
    return readReply(p.handlerFd, kHandlerDumpMs) == CrashHandlerWire::Written;
}

// The crashing thread's dump, written by the process itself.
void writeInProcess(int signal, const siginfo_t *info, const ucontext_t *context) {
    const Prepared &p = g_prepared;
    CrashDumpLayout::Thread thread{};
    thread.registers = CrashDumpLayout::fromContext(*context);
    thread.id = uint32_t(syscall(SYS_gettid));
    const CrashDumpLayout::StackWindow window = stackWindow(thread.registers.stackPointer());
    thread.stackStart = window.start();
    thread.stackEnd = window.end();
    const CrashDumpLayout::Process process{uint32_t(getpid()),
                                           uint32_t(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 0)),
                                           uint32_t(time(nullptr))};
    const size_t size = CrashDumpLayout::write(g_buffer, kBufferSize, &thread, 1, p.modules, p.moduleCount,
                                               exceptionOf(signal, info), process, &copyRaw, nullptr);
    if (!size)
        return;
    const int fd = open(p.dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, g_buffer, size);
    close(fd);
    const int meta = open(p.metaPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (meta >= 0) {
        writeAll(meta, CrashHandlerWire::InProcessMeta, sizeof CrashHandlerWire::InProcessMeta - 1);
        close(meta);
    }
}

void onCrash(int signal, siginfo_t *info, void *context) {
    // One dump per process: a crash inside the writer, or in a second thread, only dies.
    static volatile sig_atomic_t entered = 0;
    if (!entered) {
        entered = 1;
        // The log lines still held go to their files first: they tell what led here, and the
        // dump may not finish.
        CrashFlush::run();
        const auto *registers = static_cast<const ucontext_t *>(context);
        if (!handOver(signal, info, registers))
            writeInProcess(signal, info, registers);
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

// Waits for the handler to end, ending it when it does not.
void reapHandler(pid_t pid) {
    for (int waited = 0; waited < kHandlerExitMs; waited += 10) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Starts the handler program on a socket of its own and waits until it says it is ready; it
// may then trace this process (Yama's restricted mode allows only a named tracer).
bool startHandler(Prepared &p, const QString &handlerPath) {
    const QFileInfo program(handlerPath);
    if (handlerPath.isEmpty() || !program.isFile() || !program.isExecutable())
        return false;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const QByteArray path = QFile::encodeName(program.absoluteFilePath());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate loses close-on-exec: only this end reaches the handler.
    posix_spawn_file_actions_adddup2(&actions, ends[1], CrashHandlerWire::HandlerFd);
    char *argv[] = {const_cast<char *>(path.constData()), p.dumpPath, p.metaPath, nullptr};
    // The calling thread's blocked signals are not the handler's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return false;
    }
    // Without Yama the call fails harmlessly.
    prctl(PR_SET_PTRACER, pid, 0, 0, 0);
    if (readReply(ends[0], kHandlerReadyMs) != CrashHandlerWire::Ready) {
        close(ends[0]);
        kill(pid, SIGKILL);
        reapHandler(pid);
        prctl(PR_SET_PTRACER, 0, 0, 0, 0);
        return false;
    }
    p.handlerFd = ends[0];
    p.handlerPid = pid;
    return true;
}

void stopHandler(Prepared &p) {
    if (p.handlerFd < 0)
        return;
    // The handler ends when its socket closes.
    close(p.handlerFd);
    reapHandler(p.handlerPid);
    prctl(PR_SET_PTRACER, 0, 0, 0, 0);
    p.handlerFd = -1;
    p.handlerPid = 0;
}

} // namespace

bool CrashDumpWriter::install(const QString &databasePath, const QString &handlerPath) {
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
    // Without the handler the process writes its own dump.
    startHandler(p, handlerPath);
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
    stopHandler(p);
    p.installed = false;
}

qint64 CrashDumpWriter::handlerPid() {
    std::lock_guard lock(g_installMutex);
    return g_prepared.handlerPid;
}
#else
bool CrashDumpWriter::install(const QString &, const QString &) {
    return false;
}

void CrashDumpWriter::uninstall() {}

qint64 CrashDumpWriter::handlerPid() {
    return 0;
}
#endif
