#include "HttpTtsApi.h"
#include "TtsVoiceList.h"

#include <QDebug>

using namespace Qt::StringLiterals;

HttpTtsApi::HttpTtsApi(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent) {
}

void HttpTtsApi::fetchVoices(VoicesDone done) {
    send("GET", u"/api/phone/v1/tts/voices"_s, {}, nullptr, [done](bool ok, int, const QJsonObject &body) {
        const std::optional<QJsonArray> voices = ok ? TtsVoiceList::read(body) : std::nullopt;
        if (ok && !voices)
            qWarning().noquote() << u"[HttpTtsApi]: voice list refused: not a list of voices with distinct ids"_s;
        done(voices.has_value(), voices.value_or(QJsonArray()));
    });
}
