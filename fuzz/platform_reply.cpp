// Replies of the call-centre platform's REST service: reading never crashes and stays bounded
// (in time here and in growth_check; the size limit itself is a case of tst_PlatformReply, as a
// megabyte per run would slow the fuzzer to a crawl); the voice list is taken whole or refused
// whole, so that no field it refused is half applied, and a call's context keeps only options
// that can be posted back. The input is the reply body as it comes off the wire.
#include "core/outcome/OutcomeContext.h"
#include "core/tts/TtsVoiceList.h"
#include "fuzz/FuzzCheck.h"
#include "tool/network/PlatformReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Whether every entry of the array is an object with a distinct, non-empty string id and, under
// the other key, a string or nothing: what a reader may take.
bool entriesReadable(const QJsonArray &entries, const QString &textKey) {
    QSet<QString> ids;
    for (const QJsonValue &value : entries) {
        const QJsonValue id = value.toObject().value(QStringLiteral("id"));
        const QJsonValue text = value.toObject().value(textKey);
        if (!value.isObject() || !id.isString() || id.toString().isEmpty() || ids.contains(id.toString()))
            return false;
        if (!text.isString() && !text.isUndefined())
            return false;
        ids.insert(id.toString());
    }
    return true;
}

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
    const auto voices = TtsVoiceList::read(reply);
    const QJsonValue field = reply.value(QStringLiteral("voices"));
    const bool readable = field.isArray() && entriesReadable(field.toArray(), QStringLiteral("name"));
    FUZZ_CHECK(voices.has_value() == readable, "voices are taken exactly when every entry can be read");
    if (voices)
        FUZZ_CHECK(*voices == field.toArray(), "taken voices are the reply's list, whole and in order");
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
