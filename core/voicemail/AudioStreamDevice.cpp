/*
 * Presents a shared AudioStream as a seekable QIODevice by turning each read into a readAt at the
 * current position. The abort flag is passed down into that call, so abort can end a read that is
 * already blocked.
 */
#include "AudioStreamDevice.h"

#include <QCoreApplication>
#include <QThread>

namespace VoicemailInbox {

AudioStreamDevice::AudioStreamDevice(std::shared_ptr<AudioStream> stream, QObject *parent)
    : QIODevice(parent), m_stream(std::move(stream)) {
}

AudioStreamDevice::~AudioStreamDevice() {
    abort();
}

bool AudioStreamDevice::open(OpenMode mode) {
    if (mode & WriteOnly)
        return false;
    return QIODevice::open(mode | Unbuffered);
}

qint64 AudioStreamDevice::size() const {
    if (!m_stream)
        return 0;
    const qint64 total = m_stream->total();
    return total >= 0 ? total : m_stream->received();
}

bool AudioStreamDevice::atEnd() const {
    if (m_aborted.load() || !m_stream)
        return true;
    return m_stream->ended() && pos() >= m_stream->received();
}

qint64 AudioStreamDevice::bytesAvailable() const {
    if (!m_stream)
        return 0;
    return qMax<qint64>(0, m_stream->received() - pos());
}

void AudioStreamDevice::abort() {
    // The flag must be set before the wake, or a woken reader would find it clear and sleep again.
    m_aborted.exchange(true);
    if (m_stream)
        m_stream->wakeReaders();
}

qint64 AudioStreamDevice::readData(char *data, qint64 maxSize) {
    if (m_aborted.load() || !m_stream)
        return -1;
    const QCoreApplication *app = QCoreApplication::instance();
    // Bytes are appended on the GUI thread, so a wait there would hold up the very data it waits
    // for; such a read gets 0 instead.
    const bool wait = !app || QThread::currentThread() != app->thread();
    return m_stream->readAt(pos(), data, maxSize, wait, &m_aborted);
}

} // namespace VoicemailInbox
