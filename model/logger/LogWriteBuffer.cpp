/*
 * Holds log bytes in one block whose atomic size tells how much of it is complete: add appends,
 * writeTo writes the block out and empties it, and writeForCrash writes what is published without
 * changing it.
 */
#include "LogWriteBuffer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

LogWriteBuffer::LogWriteBuffer(std::size_t capacity) : m_capacity(capacity), m_data(new char[capacity]) {
}

void LogWriteBuffer::add(const QByteArray &bytes) {
    const std::size_t at = size();
    std::memcpy(m_data.get() + at, bytes.constData(), std::size_t(bytes.size()));
    // Pairs with the acquire load in writeForCrash: whoever sees the new size also sees the bytes.
    m_size.store(at + std::size_t(bytes.size()), std::memory_order_release);
}

bool LogWriteBuffer::writeTo(int fd) {
    const bool written = writeAll(fd, m_data.get(), size());
    drop();
    return written;
}

void LogWriteBuffer::drop() {
    m_size.store(0, std::memory_order_release);
}

void LogWriteBuffer::writeForCrash(int fd) const noexcept {
    // A signal handler leaves errno as it found it.
    const int savedErrno = errno;
    writeAll(fd, m_data.get(), m_size.load(std::memory_order_acquire));
    errno = savedErrno;
}

bool LogWriteBuffer::writeAll(int fd, const char *data, std::size_t size) noexcept {
    if (fd < 0)
        return size == 0;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part of the bytes; the loop goes on with the rest.
        data += n;
        size -= std::size_t(n);
    }
    return true;
}
