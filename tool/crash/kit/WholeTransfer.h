// A whole buffer through a descriptor: the crash writers' reads, writes and sends, in a signal
// handler as well (no allocation, no lock).
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace WholeTransfer {

// Repeats one call until the whole buffer went: an interruption by a signal is retried, an
// error or an end (0) fails.
template <typename Step> bool all(uint8_t *at, size_t size, Step step) {
    while (size > 0) {
        const ssize_t n = step(at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

inline bool readAll(int fd, void *to, size_t size) {
    return all(static_cast<uint8_t *>(to), size, [fd](uint8_t *at, size_t left) { return read(fd, at, left); });
}

inline bool writeAll(int fd, const void *data, size_t size) {
    return all(static_cast<uint8_t *>(const_cast<void *>(data)), size,
               [fd](const uint8_t *at, size_t left) { return write(fd, at, left); });
}

// Over a socket: a peer that is gone fails the send instead of raising SIGPIPE, which would end
// the process by the wrong signal.
inline bool sendAll(int fd, const void *data, size_t size) {
    return all(static_cast<uint8_t *>(const_cast<void *>(data)), size,
               [fd](const uint8_t *at, size_t left) { return send(fd, at, left, MSG_NOSIGNAL); });
}

} // namespace WholeTransfer
