// A read-only, random-access device over a growing voicemail audio stream; read from a media
// thread, aborted from the GUI thread.
#pragma once

#include "AudioStream.h"

#include <QIODevice>
#include <atomic>
#include <memory>

namespace VoicemailInbox {

class AudioStreamDevice : public QIODevice {
    Q_OBJECT

public:
    AudioStreamDevice(std::shared_ptr<AudioStream> stream, QObject *parent = nullptr);
    ~AudioStreamDevice() override;

    bool isSequential() const override { return false; }
    // Read-only: a mode with WriteOnly is refused. Opened unbuffered.
    bool open(OpenMode mode) override;
    // The stream's total when known, else what has arrived.
    qint64 size() const override;
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    // Pending and later reads answer -1 at once; waiting readers wake.
    void abort();

protected:
    // Waits for bytes not yet arrived, except on the application's thread, which never blocks.
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<AudioStream> m_stream;
    std::atomic<bool> m_aborted{false};
};

} // namespace VoicemailInbox
