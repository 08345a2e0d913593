// A program that reports crashes as the application does, for the crash tests: it remembers a
// secret, starts reporting against the test's endpoint, and then crashes with that secret, a
// phone number and key material on its stack, or (mode "send") only starts, which sends what
// an earlier run left. Arguments: mode (segv, abort, sandboxed, overflow or send), database, port,
// CA file, consent, and the crash handler program ("none": the process writes its own dump). Two
// more threads wait while it crashes; "sandboxed" crashes by SIGSEGV as a process no one may
// trace; "overflow" runs a worker thread out of its stack.
#include "tool/crash/SentryReporter.h"
#include "tool/crash/SentryScrub.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const char kSecret[] = "Agent-Secret-Zq7KxW";

// The crashing frame: its locals are what the dump's stack holds.
// A real fault, not one the undefined-behaviour checks of a test build would stop first.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void crashWithSecrets(bool segv) {
    volatile char utf8[32];
    volatile char16_t wide[32];
    volatile char number[16];
    volatile unsigned char key[32];
    for (size_t k = 0; k < sizeof kSecret; ++k) {
        utf8[k] = kSecret[k];
        wide[k] = char16_t(kSecret[k]);
    }
    std::memcpy(const_cast<char *>(number), "4155550123", 11);
    for (int k = 0; k < 32; ++k)
        key[k] = static_cast<unsigned char>(0xA5 ^ (k * 29));
    if (segv)
        *static_cast<volatile int *>(nullptr) = utf8[0] + wide[0] + number[0] + key[0];
    std::abort();
}

// Deep enough for any thread's stack; volatile, so that the recursion is no endless loop to the
// compiler.
volatile int g_depthLimit = 1 << 30;

// Each frame holds a page of its own until the thread's stack is used up and the next frame
// lands on the guard page below it.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) int overflowStack(int depth) {
    volatile char frame[4096];
    frame[0] = char(depth);
    frame[sizeof frame - 1] = char(depth);
    if (depth < g_depthLimit)
        return overflowStack(depth + 1) + frame[0] + frame[sizeof frame - 1];
    return frame[0];
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7)
        return 64;
    const QString mode = args.at(1);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(args.at(4)));
    QSslConfiguration::setDefaultConfiguration(tls);
    // As the application primes the list from durable storage at start.
    SentryScrub::primeFromDurableStorage({QString::fromLatin1(kSecret)}, true);

    SentryReporter::Options options;
    options.dsn = u"https://0123456789abcdef0123456789abcdef@127.0.0.1:%1/1"_s.arg(args.at(3));
    options.consent = args.at(5) == u"1"_s;
    options.databasePath = args.at(2);
    options.release = u"1.0.0"_s;
    options.environment = u"beta"_s;
    options.handlerPath = args.at(6) == u"none"_s ? QString() : args.at(6);
    if (mode == u"sandboxed"_s)
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const bool started = SentryReporter::start(options);
    std::printf("started %d\n", started ? 1 : 0);
    std::fflush(stdout);
    if (mode == u"send"_s)
        return 0;
    static std::latch running(2);
    for (int k = 0; k < 2; ++k)
        std::thread([] {
            running.count_down();
            for (;;)
                pause();
        }).detach();
    running.wait();
    if (mode == u"overflow"_s) {
        std::thread([] { overflowStack(0); }).join();
        return 0;
    }
    crashWithSecrets(mode != u"abort"_s);
    return 0;
}
