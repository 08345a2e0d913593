// Tells whether the host's links, addresses or routes may have changed since last asked (a netlink subscription); SDK thread.
#pragma once

namespace tavrel {

// The kernel sends a message to the subscription for every change of a link, an address or a
// route; reading them costs a system call that finds nothing while the network stays as it
// is, where looking at the default source address opens, fills and closes two netlink sockets
// with dumps of every link and address. Without a subscription (refused, broken, or messages
// lost when the kernel's queue overflowed) every question is answered "maybe changed".
class NetlinkAddressWatch {
public:
    NetlinkAddressWatch();
    ~NetlinkAddressWatch();
    NetlinkAddressWatch(const NetlinkAddressWatch &) = delete;
    NetlinkAddressWatch &operator=(const NetlinkAddressWatch &) = delete;

    bool isSubscribed() const { return m_fd >= 0 && !m_broken; }
    // The subscription's socket, readable when the kernel sent something; -1 without one. It
    // stays open while this object lives, broken or not.
    int fd() const { return m_fd; }
    // True when a change came since the last call, when changes may have been lost, or when
    // there is no subscription; reads and drops what came.
    bool changedSinceLastAsked();

private:
    int m_fd = -1;
    bool m_broken = false; // an error left the socket unusable
};

} // namespace tavrel
