// The player of one voicemail message, as the inbox sees it; GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace VoicemailInbox {

class AudioStream;

class IVoicemailPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IVoicemailPlayer() override = default;

    virtual bool available() const = 0;
    // Takes the stream to play from the start; does not start playing.
    virtual void load(const std::shared_ptr<AudioStream> &stream) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual void setRate(double rate) = 0;

signals:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);
    void finished();
    void errorOccurred(const QString &message);
};

} // namespace VoicemailInbox
