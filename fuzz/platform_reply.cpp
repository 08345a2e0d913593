// Replies of the call-centre platform's REST service: reading never crashes and stays bounded
// (in time here and in growth_check; the size limit itself is a case of tst_PlatformReply, as a
// megabyte per run would slow the fuzzer to a crawl), and every reader takes a reply whole or
// refuses it whole, so that no field it refused is half applied. The input is the reply body as
// it comes off the wire.
#include "core/outcome/OfferedOutcomes.h"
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

void checkOutcomes(const QJsonObject &context) {
    const auto outcomes = OfferedOutcomes::read(context);
    const QJsonValue field = context.value(QStringLiteral("outcomes"));
    const bool readable =
        field.isUndefined() || (field.isArray() && entriesReadable(field.toArray(), QStringLiteral("label")));
    FUZZ_CHECK(outcomes.has_value() == readable, "outcomes are taken exactly when every entry can be read");
    if (!outcomes)
        return;
    const QJsonArray entries = field.toArray();
    FUZZ_CHECK(outcomes->size() == entries.size(), "taken outcomes are every entry, none dropped");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        FUZZ_CHECK(outcomes->at(i).id == entry.value(QStringLiteral("id")).toString() &&
                       outcomes->at(i).label == entry.value(QStringLiteral("label")).toString(),
                   "each outcome is its entry, in the platform's order");
    }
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
    const std::optional<QJsonObject> object = PlatformReply::read(body);
    if (body.trimmed().isEmpty())
        FUZZ_CHECK(object && object->isEmpty(), "an empty body is an empty object");
    if (object && !body.trimmed().isEmpty()) {
        const QByteArray written = QJsonDocument(*object).toJson(QJsonDocument::Compact);
        FUZZ_CHECK(PlatformReply::read(written) == object, "a taken body is one whole object");
    }
    if (!object)
        return 0;
    checkOutcomes(*object);
    checkVoices(*object);
    return 0;
}
