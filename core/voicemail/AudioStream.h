// The growing audio of one voicemail message: appended on the GUI thread while it downloads,
// read from any thread; every field under one mutex.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>

namespace VoicemailInbox {

class AudioStream {
public:
    // Announced sizes up to this are reserved up front.
    static constexpr qint64 ReserveLimit = 26214400;
    // How long a waiting reader sleeps before it looks again (abort flag, end).
    static constexpr unsigned long WaitSliceMs = 200;

    AudioStream() = default;
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;

    // The reply's Content-Type and Content-Length (negative: unknown, kept as -1). Bytes and
    // flags stay.
    void begin(const QString &mime, qint64 total);
    // Ignored when empty or once ended; wakes the waiting readers.
    void append(const QByteArray &bytes);
    // The first call counts: ended, failed unless ok; ok fixes the total to what arrived.
    void finish(bool ok);

    QString mime() const;
    qint64 total() const;
    qint64 received() const;
    bool complete() const;
    bool failed() const;
    bool ended() const;
    QByteArray snapshot() const;

    // Copies up to length bytes from offset: the count copied, 0 at the end of the data so far
    // (or of a complete stream), -1 for bad arguments, a failed stream past its bytes or a set
    // abort flag. With wait it blocks, in slices, while the offset is past the received bytes
    // and the stream runs.
    qint64 readAt(qint64 offset, char *destination, qint64 length, bool wait, const std::atomic<bool> *abort);
    void wakeReaders();

private:
    mutable QMutex m_mutex;
    QWaitCondition m_dataChanged;
    QByteArray m_buffer;
    QString m_mimeType;
    qint64 m_expectedTotal = -1;
    bool m_isEnded = false;
    bool m_isFailed = false;
};

} // namespace VoicemailInbox
