// The stand-by player of the voicemail inbox: never available, does nothing, never signals; GUI
// thread.
#pragma once

#include "IVoicemailPlayer.h"

namespace VoicemailInbox {

class NullVoicemailPlayer : public IVoicemailPlayer {
    Q_OBJECT

public:
    using IVoicemailPlayer::IVoicemailPlayer;

    bool available() const override { return false; }
    void load(const std::shared_ptr<AudioStream> &) override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    void seek(qint64) override {}
    void setRate(double) override {}
};

} // namespace VoicemailInbox
