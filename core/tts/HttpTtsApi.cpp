#include "HttpTtsApi.h"

using namespace Qt::StringLiterals;

HttpTtsApi::HttpTtsApi(const QUrl &baseUrl, TokenFunction token, QObject *parent)
    : PlatformHttpClient(baseUrl, std::move(token), parent) {
}

void HttpTtsApi::fetchVoices(VoicesDone done) {
    send("GET", u"/api/phone/v1/tts/voices"_s, {}, nullptr, [done](bool ok, int, const QJsonObject &body) {
        const QJsonValue voices = body.value(u"voices"_s);
        done(ok && voices.isArray(), voices.toArray());
    });
}
