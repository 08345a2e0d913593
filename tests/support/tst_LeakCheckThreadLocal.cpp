// The leak checker's scan of threads whose library loaded at run time has thread-local storage.
// The loader gives each such thread a small block for that library's variables. The checker's
// own bookkeeping of those blocks guesses their size from the 16 bytes before any block that
// starts 16 bytes into a page, which an old C library laid there and this one does not: it then
// scans from an address it read there, and its tracer dies ("Tracer caught signal 11"), now and
// then at the exit of a test whose loaded plugins' blocks happened to sit so. The suite turns that
// bookkeeping off (intercept_tls_get_addr=0): the blocks are then found as the heap blocks they
// are, through the thread's table of them. This program makes the case every time: threads alive
// at exit, each with a block 16 bytes into a page that holds the only pointer to a heap block.
// It must end cleanly: no crash of the checker, and nothing reported as leaked.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int kThreads = 16;
// No waiting object is destroyed at exit under a thread still waiting on it: the threads sleep.
std::atomic<int> s_holding = 0;
std::atomic<int> s_sixteenIntoAPage = 0;
} // namespace

int main() {
    void *library = dlopen(RURU_THREAD_LOCAL_HOLDER, RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto holdABlock = reinterpret_cast<std::uintptr_t (*)()>(dlsym(library, "holdABlock"));
    if (!holdABlock)
        return 1;
    for (int i = 0; i < kThreads; ++i)
        std::thread([holdABlock] {
            if ((holdABlock() & 0xfff) == 0x10)
                ++s_sixteenIntoAPage;
            ++s_holding;
            // Alive until the process ends: the checker scans this thread at exit.
            for (;;)
                pause();
        }).detach();
    while (s_holding < kThreads)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("%d of %d threads' blocks start 16 bytes into a page\n", s_sixteenIntoAPage.load(), kThreads);
    // Without such a block the program shows nothing about the checker: it fails rather than pass.
    return s_sixteenIntoAPage > 0 ? 0 : 1;
}
