#include "TestPlatformOrigin.h"

#include "app/DemoRun.h"
#include "tests/support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
quint16 s_port = 0;
}

namespace TestPlatformOrigin {

bool reserve() {
    // The port is free now; the simulator binds it moments later.
    s_port = freeLoopbackTcpPort();
    return s_port != 0;
}

quint16 port() {
    return s_port;
}

QUrl url() {
    return QUrl(u"https://127.0.0.1:%1"_s.arg(s_port));
}

} // namespace TestPlatformOrigin

// In place of app/DemoPlatformOriginOff.cpp, all of whose names this defines; the other demo
// steps stay the library's (DemoRunOff.cpp), so this file defines none of those.
namespace DemoRun {
QUrl platformBaseUrl(const QUrl &fallback) {
    return s_port ? TestPlatformOrigin::url() : fallback;
}
} // namespace DemoRun
