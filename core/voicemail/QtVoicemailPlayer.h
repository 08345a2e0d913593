// The voicemail inbox's player of one message on QMediaPlayer with its own audio output,
// reading the growing stream through a device; GUI thread.
#pragma once

#include "AudioStreamDevice.h"
#include "IVoicemailPlayer.h"

#include <QList>
#include <QPointer>
#include <QTimer>

class QAudioOutput;
class QMediaDevices;
class QMediaPlayer;

namespace VoicemailInbox {

class QtVoicemailPlayer : public IVoicemailPlayer {
    Q_OBJECT

public:
    struct Options {
        bool requireOutputDevice = true;
        bool ownAudioOutput = true;
    };
    // Qt 6.4's FFmpeg media backend opens and probes a device source on the calling thread,
    // where our device never waits, and it spins on a read past the bytes that have arrived. A
    // stream is therefore handed to the media player once this much has arrived (about two
    // seconds of 16 kHz speech, well past what the probe reads) or once it ended.
    static constexpr qint64 OpenBytes = 65536;
    static constexpr int OpenPollMs = 20;

    explicit QtVoicemailPlayer(QObject *parent = nullptr);
    explicit QtVoicemailPlayer(Options options, QObject *parent = nullptr);
    ~QtVoicemailPlayer() override;

    bool available() const override;
    void load(const std::shared_ptr<AudioStream> &stream) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    void setRate(double rate) override;

    // The media player, for tests that watch its state.
    QMediaPlayer *mediaPlayer() const { return m_player; }
    // The format hint for a MIME type ("voicemail.mp3", ".ogg", ".m4a", else ".wav").
    static QString sourceNameFor(const QString &mime);

private:
    void retireDevice();
    void openWhenReady();

    Options m_options;
    QMediaPlayer *m_player;
    QAudioOutput *m_output = nullptr;
    AudioStreamDevice *m_device = nullptr;
    QMediaDevices *m_devices;
    // Between load and the hand-over to the media player.
    std::shared_ptr<AudioStream> m_waitingStream;
    QString m_waitingSource;
    bool m_pendingPlay = false;
    qint64 m_pendingSeek = -1;
    QTimer m_openPoll;
    // Retired devices wait out their deferred deletion here; whatever is left goes with us.
    QList<QPointer<AudioStreamDevice>> m_retired;
};

} // namespace VoicemailInbox
