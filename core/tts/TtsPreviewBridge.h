// The preview players of the text-to-speech composers: the plain interface and the bridge that
// turns an engine's asynchronous start reports and published state into one playing flag and
// error for the composer that started the preview last; GUI thread.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

class TtsComposerCore;

namespace Tts {

class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;
    virtual bool play(const QByteArray &wav) = 0;
    virtual void stop() = 0;
};

class PreviewBridge : public PreviewPlayer {
public:
    // Hands the WAV to the engine; the answer comes later through started.
    bool play(const QByteArray &wav) override;
    void stop() override;
    // Plays for that composer: the composer that played before is told its preview stopped.
    void playFor(TtsComposerCore *composer, const QByteArray &wav);
    // The engine's answer to the last enginePlay.
    void started(bool ok, const QString &error);
    // The engine's published preview state, on every publication.
    void statePublished(bool playing, const QString &error);

protected:
    // Starts playing asynchronously and answers through one started call.
    virtual void enginePlay(const QByteArray &wav) = 0;
    // Stops; answers nothing (the next publication reports the end).
    virtual void engineStop() = 0;

private:
    void deliver(bool playing, const QString &error);

    QPointer<TtsComposerCore> m_owner;
    bool m_awaitingStart = false;
    bool m_stopRequested = false;
    bool m_delivered = false;
    bool m_deliveredPlaying = false;
    QString m_deliveredError;
    bool m_publishedPlaying = false;
    QString m_publishedError;
};

} // namespace Tts
