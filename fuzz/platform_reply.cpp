// Replies of the call-centre platform's REST service: reading never crashes and stays bounded
// (in time here and in growth_check; the size limit itself is a case of tst_PlatformReply, as a
// megabyte per run would slow the fuzzer to a crawl); the voice list keeps only voices with a
// trimmed id, name and language, and a call's context keeps only options that can be posted
// back. The input is the reply body as it comes off the wire.
#include "core/outcome/OutcomeContext.h"
#include "core/tts/TtsData.h"
#include "fuzz/FuzzCheck.h"
#include "tool/network/PlatformReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// A call's context is read option by option: whatever the body, every option taken has a
// trimmed, non-empty id and label, no id twice, and the zone is trimmed.
void checkOutcomes(const QByteArray &body) {
    const OutcomeContext context = OutcomeContext::parse(body);
    QSet<QString> ids;
    for (const OutcomeOption &option : context.outcomes) {
        FUZZ_CHECK(!option.id.isEmpty() && option.id == option.id.trimmed(), "an option's id is trimmed and set");
        FUZZ_CHECK(!option.label.isEmpty() && option.label == option.label.trimmed(),
                   "an option's label is trimmed and set");
        FUZZ_CHECK(!ids.contains(option.id), "no id is offered twice");
        ids.insert(option.id);
    }
    FUZZ_CHECK(context.destinationTimeZone == context.destinationTimeZone.trimmed(), "the zone is trimmed");
}

void checkVoices(const QJsonObject &reply) {
    const std::vector<Tts::Voice> voices = Tts::parseVoices(reply);
    FUZZ_CHECK(qsizetype(voices.size()) <= reply.value(QStringLiteral("voices")).toArray().size(),
               "no voice is made up");
    for (const Tts::Voice &voice : voices) {
        FUZZ_CHECK(!voice.id.isEmpty() && voice.id == voice.id.trimmed(), "a voice's id is trimmed and set");
        FUZZ_CHECK(!voice.name.isEmpty() && voice.name == voice.name.trimmed(), "a voice's name is trimmed and set");
        FUZZ_CHECK(!voice.language.isEmpty() && voice.language == voice.language.trimmed(),
                   "a voice's language is trimmed and set");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    checkOutcomes(body);
    const std::optional<QJsonObject> object = PlatformReply::read(body);
    if (body.trimmed().isEmpty())
        FUZZ_CHECK(object && object->isEmpty(), "an empty body is an empty object");
    if (object && !body.trimmed().isEmpty()) {
        const QByteArray written = QJsonDocument(*object).toJson(QJsonDocument::Compact);
        FUZZ_CHECK(PlatformReply::read(written) == object, "a taken body is one whole object");
    }
    if (!object)
        return 0;
    checkVoices(*object);
    return 0;
}
