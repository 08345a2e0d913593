// Voicemail inbox with streamed audio, greetings and text-to-speech:
// /api/phone/v1/voicemail[/{id}[/heard|/audio]], /api/phone/v1/voicemail/greeting[/revert|/remove],
// /api/phone/v1/tts/{voices,preview,drop-message}.
#pragma once

#include "sim/ISimService.h"
#include "sim/PlatformWorld.h"

namespace sim {

class PlatformSim;

class VoicemailService : public ISimService {
public:
    explicit VoicemailService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

    static constexpr int kPreviewMaxChars = 500;
    static constexpr int kMessageMaxChars = 1000;

private:
    SimAnswer list(const SimRequest &request);
    SimAnswer item(const SimRequest &request, const QString &id);
    SimAnswer heard(const SimRequest &request, const QString &id);
    SimAnswer audio(const SimRequest &request, const QString &id);
    SimAnswer greeting(const SimRequest &request, const QString &action);
    SimAnswer voices(const SimRequest &request);
    SimAnswer synthesise(const SimRequest &request, int maxChars);
    // Checks text, voice and language of a synthesis or greeting body; nullopt when fine.
    std::optional<SimAnswer> checkSpeech(const QJsonObject &body, int maxChars) const;

    PlatformSim &m_sim;
};

} // namespace sim
