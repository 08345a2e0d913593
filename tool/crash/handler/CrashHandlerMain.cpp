// The crash handler program: started by a process that reports crashes, with one end of a socket
// as descriptor 3 and the paths of the dump and its .meta as arguments. It says it is ready and
// waits; when the process crashes, the crashing thread sends its registers at the fault, and
// the handler stops every thread by ptrace, writes the dump (owner-only) and answers, after which
// the process dies of its signal. When the socket closes without a crash it ends. It never sends
// anything anywhere: the reports leave at the next start, filtered.
#include "TracedProcess.h"
#include "tool/crash/kit/CrashHandlerWire.h"
#include "tool/crash/kit/WholeTransfer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using WholeTransfer::readAll;
using WholeTransfer::sendAll;
using WholeTransfer::writeAll;

constexpr size_t kMaxDump = 256 * 1024 * 1024;
// Room for the records besides the per-thread and per-module ones and the stack.
constexpr size_t kRecordRoom = 4 * 1024 * 1024;

bool readMemory(void *user, uint64_t address, uint8_t *to, size_t size) {
    return static_cast<const TracedProcess *>(user)->read(address, to, size);
}

// Creates the file owner-only, never over an existing one; removed again when incomplete.
bool writeFile(const char *path, const void *data, size_t size) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, data, size);
    if (close(fd) != 0 || !written) {
        unlink(path);
        return false;
    }
    return true;
}

bool writeDump(const TracedProcess &process, const CrashHandlerWire::Crash &crash, pid_t pid, const char *dumpPath,
               const char *metaPath) {
    const auto &threads = process.threads();
    const auto &modules = process.modules();
    const size_t capacity =
        std::min(kMaxDump, kRecordRoom + CrashDumpLayout::MaxStack + threads.size() * 2048 + modules.size() * 256);
    std::vector<uint8_t> buffer(capacity);
    const CrashDumpLayout::Process about{uint32_t(pid), uint32_t(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 0)),
                                         uint32_t(time(nullptr))};
    const size_t size = CrashDumpLayout::write(buffer.data(), buffer.size(), threads.data(), threads.size(),
                                               modules.data(), modules.size(), crash.exception, about, &readMemory,
                                               const_cast<TracedProcess *>(&process));
    if (!size || !writeFile(dumpPath, buffer.data(), size))
        return false;
    writeFile(metaPath, CrashHandlerWire::HandlerMeta, sizeof CrashHandlerWire::HandlerMeta - 1);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3)
        return 64;
    const int fd = CrashHandlerWire::HandlerFd;
    // The process that started us is the only one we read: the peer of our socket.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.pid <= 0 || peer.pid != getppid())
        return 65;
    const char ready = CrashHandlerWire::Ready;
    if (!sendAll(fd, &ready, 1))
        return 66;

    CrashHandlerWire::Crash crash{};
    // A closed socket is a process that ended without a crash, or stopped reporting.
    if (!readAll(fd, &crash, sizeof crash))
        return 0;
    if (crash.magic != CrashHandlerWire::Magic || pid_t(crash.pid) != peer.pid)
        return 67;

    char reply = CrashHandlerWire::Refused;
    {
        TracedProcess process(peer.pid);
        if (process.stopThreads() && process.readMappings()) {
            process.setCrashingThread(crash.exception.threadId, crash.registers);
            if (writeDump(process, crash, peer.pid, argv[1], argv[2]))
                reply = CrashHandlerWire::Written;
        }
        // Every thread goes on before the answer: the crashing one dies of its signal then.
    }
    sendAll(fd, &reply, 1);
    return 0;
}
