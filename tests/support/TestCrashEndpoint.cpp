#include "TestCrashEndpoint.h"

#include "tests/support/TestSupport.h"
#include "tool/crash/SentryGate.h"

#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {
quint16 s_crashPort = 0;
int s_socket = -1;
}

namespace TestCrashEndpoint {

bool reserve() {
    // Held, not only probed: a port let go until the listener binds it once the application
    // object exists went to another program in between now and then (a whole-suite run).
    s_socket = listeningLoopbackTcpSocket(&s_crashPort);
    return s_socket >= 0;
}

quint16 port() {
    return s_crashPort;
}

qintptr takeSocket() {
    return std::exchange(s_socket, -1);
}

void release() {
    if (const int socket = std::exchange(s_socket, -1); socket >= 0)
        ::close(socket);
}

QString dsn() {
    return s_crashPort ? u"https://diagnostics@127.0.0.1:%1/1"_s.arg(s_crashPort) : QString();
}

} // namespace TestCrashEndpoint

QString SentryGate::compiledDsn() {
    return TestCrashEndpoint::dsn();
}
