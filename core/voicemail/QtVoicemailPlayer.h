// The voicemail inbox's player of one message on QMediaPlayer with its own audio output,
// reading the growing stream through a device; used from the GUI thread, the media player
// itself runs on a thread of its own.
#pragma once

#include "AudioStreamDevice.h"
#include "IVoicemailPlayer.h"

#include <QList>
#include <QPointer>
#include <QThread>

class QAudioOutput;
class QMediaDevices;
class QMediaPlayer;

namespace VoicemailInbox {

// Qt 6.4's FFmpeg media backend opens and probes a device source on the thread that sets it,
// reading until it has seen about five seconds of audio. On the GUI thread our device never
// waits, and the backend then spins on the reads past the bytes that have arrived (the GUI
// thread, which receives the download, never gets them) or, answered with an error, takes the
// cut for the end. So the media player lives on a thread of its own, where reads of bytes not
// yet arrived wait for them: the open ends once enough has arrived, playback runs while the
// rest downloads, and a seek past the arrived bytes waits for them.
class QtVoicemailPlayer : public IVoicemailPlayer {
    Q_OBJECT

public:
    struct Options {
        bool requireOutputDevice = true;
        bool ownAudioOutput = true;
    };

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

    // The format hint for a MIME type ("voicemail.mp3", ".ogg", ".m4a", else ".wav").
    static QString sourceNameFor(const QString &mime);

private:
    void retireDevice();
    // Runs on the media thread, in the order asked.
    void onMedia(std::function<void()> work);

    Options m_options;
    QThread m_mediaThread;
    QObject *m_mediaContext = nullptr; // lives on the media thread
    QMediaPlayer *m_player = nullptr;  // created, used and deleted on the media thread
    QAudioOutput *m_output = nullptr;
    bool m_playerAvailable = false;
    AudioStreamDevice *m_device = nullptr;
    QMediaDevices *m_devices;
    // Retired devices wait out their deferred deletion here; whatever is left goes with us.
    QList<QPointer<AudioStreamDevice>> m_retired;
};

} // namespace VoicemailInbox
