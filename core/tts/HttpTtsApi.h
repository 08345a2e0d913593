// The platform's text-to-speech and greeting REST client; GUI thread.
#pragma once

#include "tool/network/PlatformHttpClient.h"

#include <QJsonArray>
#include <functional>

// PLACEHOLDER of the voicemail subsystem's text-to-speech client: the voice list only, with the
// session token of the moment and nothing sent without one; previews, drop messages and
// greetings come with that subsystem.
class HttpTtsApi : public PlatformHttpClient {
    Q_OBJECT

public:
    using VoicesDone = std::function<void(bool ok, const QJsonArray &voices)>;

    HttpTtsApi(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    // GET /api/phone/v1/tts/voices; done runs later, once, with the list TtsVoiceList takes
    // (false and an empty list when it refuses the reply).
    void fetchVoices(VoicesDone done);
};
