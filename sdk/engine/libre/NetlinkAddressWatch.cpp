#include "sdk/engine/libre/NetlinkAddressWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrel {

NetlinkAddressWatch::NetlinkAddressWatch() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

NetlinkAddressWatch::~NetlinkAddressWatch() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool NetlinkAddressWatch::changedSinceLastAsked() {
    if (!isSubscribed())
        return true;
    bool changed = false;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return changed;
        // ENOBUFS: the kernel dropped messages; anything else leaves the subscription unusable,
        // and every later question is "maybe changed". The socket closes with this object, after
        // whoever polls it has let it go.
        if (got < 0 && errno != ENOBUFS)
            m_broken = true;
        return true;
    }
}

} // namespace tavrel
