/*
 * Keeps downloaded audio in one growing buffer that a writer fills while readers copy out of it at
 * their own offsets. append and finish change the state under the mutex and then wake readAt, so a
 * sleeping reader resumes when bytes arrive or the stream ends. The end is final: later bytes are
 * dropped and a second finish changes nothing.
 */
#include "AudioStream.h"

#include <QMutexLocker>
#include <cstring>

namespace VoicemailInbox {

void AudioStream::begin(const QString &mime, qint64 total) {
    QMutexLocker lock(&m_mutex);
    m_mimeType = mime;
    m_expectedTotal = total < 0 ? -1 : total;
    if (total > 0 && total <= ReserveLimit)
        m_buffer.reserve(total);
}

void AudioStream::append(const QByteArray &bytes) {
    QMutexLocker lock(&m_mutex);
    if (bytes.isEmpty() || m_isEnded)
        return;
    m_buffer.append(bytes);
    m_dataChanged.wakeAll();
}

void AudioStream::finish(bool ok) {
    QMutexLocker lock(&m_mutex);
    if (m_isEnded)
        return;
    m_isEnded = true;
    m_isFailed = !ok;
    if (ok)
        m_expectedTotal = m_buffer.size();
    m_dataChanged.wakeAll();
}

QString AudioStream::mime() const {
    QMutexLocker lock(&m_mutex);
    return m_mimeType;
}

qint64 AudioStream::total() const {
    QMutexLocker lock(&m_mutex);
    return m_expectedTotal;
}

qint64 AudioStream::received() const {
    QMutexLocker lock(&m_mutex);
    return m_buffer.size();
}

bool AudioStream::complete() const {
    QMutexLocker lock(&m_mutex);
    return m_isEnded && !m_isFailed;
}

bool AudioStream::failed() const {
    QMutexLocker lock(&m_mutex);
    return m_isFailed;
}

bool AudioStream::ended() const {
    QMutexLocker lock(&m_mutex);
    return m_isEnded;
}

QByteArray AudioStream::snapshot() const {
    QMutexLocker lock(&m_mutex);
    return m_buffer;
}

qint64 AudioStream::readAt(qint64 offset, char *destination, qint64 length, bool wait,
                           const std::atomic<bool> *abort) {
    if (length < 1 || offset < 0)
        return length == 0 ? 0 : -1;
    QMutexLocker lock(&m_mutex);
    if (wait) {
        // Conditions are rechecked after every wake, because new bytes may still be too few: with
        // 100 received and offset 150, an append of 20 leaves the reader waiting.
        while (offset >= m_buffer.size() && !m_isEnded && !(abort && abort->load()))
            m_dataChanged.wait(&m_mutex, WaitSliceMs);
    }
    if (abort && abort->load())
        return -1;
    const qint64 available = m_buffer.size() - offset;
    // Bytes that came before a failure stay readable; -1 is answered only from their end on.
    if (available < 1)
        return m_isFailed ? -1 : 0;
    const qint64 count = qMin(length, available);
    std::memcpy(destination, m_buffer.constData() + offset, size_t(count));
    return count;
}

void AudioStream::wakeReaders() {
    // Under the mutex a reader is either asleep or yet to check its flag, so a flag set before
    // this call is not missed.
    QMutexLocker lock(&m_mutex);
    m_dataChanged.wakeAll();
}

} // namespace VoicemailInbox
