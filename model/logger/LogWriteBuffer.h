// Log entries waiting for their file: one block of fixed size, which the crash path can write
// out without allocating or locking. The owner serialises add, writeTo and drop; any thread.
#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <memory>

class LogWriteBuffer {
public:
    explicit LogWriteBuffer(std::size_t capacity);

    std::size_t capacity() const { return m_capacity; }
    std::size_t size() const { return m_size.load(std::memory_order_relaxed); }
    bool isEmpty() const { return size() == 0; }
    bool fits(qsizetype bytes) const { return std::size_t(bytes) <= m_capacity - size(); }

    // The bytes must fit.
    void add(const QByteArray &bytes);
    // Writes everything to the file descriptor and empties the block; false when a write
    // failed or fell short (what did not reach the file is dropped, as with an unbuffered write).
    bool writeTo(int fd);
    void drop();

    // The crash path: writes the entries added so far, each whole, and changes nothing.
    // Async-signal-safe; may run while another thread adds (that entry is left out) or writes
    // (an entry may then reach the file twice, rather than not at all).
    void writeForCrash(int fd) const noexcept;

private:
    static bool writeAll(int fd, const char *data, std::size_t size) noexcept;

    const std::size_t m_capacity;
    const std::unique_ptr<char[]> m_data;
    // Bytes of whole entries; published after they are copied in.
    std::atomic<std::size_t> m_size{0};
};
