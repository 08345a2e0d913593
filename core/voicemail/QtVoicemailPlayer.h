// The voicemail inbox's player of one message; GUI thread.
// PLACEHOLDER of the voicemail inbox's media player: it reports itself unavailable and plays
// nothing; the player over the streamed audio comes with the voicemail inbox behind the same
// interface.
#pragma once

#include "IVoicemailPlayer.h"

namespace VoicemailInbox {

class QtVoicemailPlayer : public IVoicemailPlayer {
    Q_OBJECT

public:
    explicit QtVoicemailPlayer(QObject *parent = nullptr);

    bool available() const override { return false; }
    void load(const std::shared_ptr<AudioStream> &) override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    void seek(qint64) override {}
    void setRate(double) override {}
};

} // namespace VoicemailInbox
