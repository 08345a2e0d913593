#include "TestCrashEndpoint.h"

#include "tests/support/TestSupport.h"
#include "tool/crash/SentryGate.h"

using namespace Qt::StringLiterals;

namespace {
quint16 s_crashPort = 0;
}

namespace TestCrashEndpoint {

bool reserve() {
    // The port is free now; the test's listener binds it once the application object exists.
    s_crashPort = freeLoopbackTcpPort();
    return s_crashPort != 0;
}

quint16 port() {
    return s_crashPort;
}

QString dsn() {
    return s_crashPort ? u"https://diagnostics@127.0.0.1:%1/1"_s.arg(s_crashPort) : QString();
}

} // namespace TestCrashEndpoint

QString SentryGate::compiledDsn() {
    return TestCrashEndpoint::dsn();
}
