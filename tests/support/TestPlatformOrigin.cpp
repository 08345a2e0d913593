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

namespace DemoRun {
void prepare() {}
QUrl platformBaseUrl(const QUrl &fallback) {
    return s_port ? TestPlatformOrigin::url() : fallback;
}
} // namespace DemoRun

void DemoSignIn::startIfAsked(QQmlEngine *, QQuickWindow *, QObject *) {}
void DemoCommands::startIfAsked(QObject *) {}
void DemoIncomingCalls::start(App *) {}
