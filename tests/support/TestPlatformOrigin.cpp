#include "TestPlatformOrigin.h"

#include "app/DemoRun.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
quint16 s_port = 0;
}

namespace TestPlatformOrigin {

bool reserve() {
    // A port the kernel hands out is free now; the simulator binds it moments later.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
                       ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    ::close(socket);
    s_port = bound ? ntohs(address.sin_port) : 0;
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
