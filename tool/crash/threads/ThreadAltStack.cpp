#include "ThreadAltStack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

// The sanitizers' own thread start, when the program is built with one: it must still see every
// thread (it defines pthread_create weakly, and the definition below takes its place).
extern "C" int __interceptor_pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)
    __attribute__((weak));

namespace {

// As much as the main thread's: the handler flushes the log and may write the dump itself.
constexpr size_t kStackSize = 256 * 1024;

// The stack this thread was given here, with the guard page below it; unmapped at the thread's
// end, after the alternate stack is switched off (a signal then never lands on freed memory).
struct OwnStack {
    void *mapping = nullptr;
    size_t mappingSize = 0;
    void *stack = nullptr;

    ~OwnStack() {
        if (!mapping)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0)
            return;
        if (current.ss_sp == stack) {
            if (current.ss_flags & SS_ONSTACK)
                return; // a handler still runs on it: the memory stays
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            if (sigaltstack(&off, nullptr) != 0)
                return;
        }
        munmap(mapping, mappingSize);
    }
};

thread_local OwnStack t_ownStack;

struct Start {
    void *(*routine)(void *);
    void *argument;
};

void *startWithAltStack(void *raw) {
    const Start start = *static_cast<Start *>(raw);
    delete static_cast<Start *>(raw);
    ThreadAltStack::ensureForThisThread();
    return start.routine(start.argument);
}

using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

Create nextCreate() {
    static const Create next = __interceptor_pthread_create
        ? &__interceptor_pthread_create
        : reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

} // namespace

bool ThreadAltStack::ensureForThisThread() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0)
        return false;
    if (!(current.ss_flags & SS_DISABLE))
        return true;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = kStackSize + page;
    void *mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    // A handler that runs past the alternate stack faults on the guard page instead of writing
    // over whatever lies below.
    mprotect(mapping, page, PROT_NONE);
    stack_t alternate{};
    alternate.ss_sp = static_cast<char *>(mapping) + page;
    alternate.ss_size = kStackSize;
    if (sigaltstack(&alternate, nullptr) != 0) {
        munmap(mapping, size);
        return false;
    }
    t_ownStack.mapping = mapping;
    t_ownStack.mappingSize = size;
    t_ownStack.stack = alternate.ss_sp;
    return true;
}

// Every thread the program or a library it loads starts (Qt's, the SDK's, the media and audio
// threads, the thread pool's) begins with its alternate stack.
extern "C" int pthread_create(pthread_t *__restrict thread, const pthread_attr_t *__restrict attributes,
                              void *(*routine)(void *), void *__restrict argument) noexcept {
    const Create next = nextCreate();
    if (!next)
        return EAGAIN;
    auto *start = new (std::nothrow) Start{routine, argument};
    if (!start)
        return next(thread, attributes, routine, argument);
    const int result = next(thread, attributes, &startWithAltStack, start);
    if (result != 0)
        delete start;
    return result;
}
