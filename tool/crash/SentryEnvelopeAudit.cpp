// Whether a queued envelope may be sent as it is: read item by item, refused at the first sign
// that it could carry unfiltered data.
#include "SentryReporterDetail.h"

#include "tool/crash/SentryMinidump.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<QJsonObject> parseJsonObject(const QByteArray &bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

bool SentryReporterDetail::envelopeAcceptable(const QByteArray &envelope) {
    if (envelope.isEmpty())
        return false;
    const qsizetype headerEnd = envelope.indexOf('\n');
    if (headerEnd < 0 || !parseJsonObject(envelope.first(headerEnd)))
        return false;
    qsizetype at = headerEnd + 1;
    while (at < envelope.size()) {
        const qsizetype lineEnd = envelope.indexOf('\n', at);
        if (lineEnd < 0)
            return false;
        const auto header = parseJsonObject(envelope.sliced(at, lineEnd - at));
        if (!header)
            return false;
        at = lineEnd + 1;
        const QJsonValue lengthValue = header->value(u"length"_s);
        // A missing, fractional or negative length counts as -1; one past the rest is refused
        // before it is turned into an integer.
        const double number = lengthValue.isDouble() ? lengthValue.toDouble() : -1;
        if (!(number >= 0 && number <= double(envelope.size() - at)) || number != std::floor(number))
            return false;
        const qsizetype length = qsizetype(number);
        const QByteArray payload = envelope.sliced(at, length);
        at += length;
        if (header->value(u"type"_s).toString() == u"event"_s) {
            const auto event = parseJsonObject(payload);
            if (!event || event->contains(u"exception"_s) || event->contains(u"debug_meta"_s))
                return false;
        }
        if (header->value(u"attachment_type"_s).toString() == u"event.minidump"_s || payload.startsWith("MDMP")) {
            QByteArray filtered = payload;
            if (!SentryMinidump::scrub(filtered) || filtered != payload)
                return false;
        }
        if (at < envelope.size()) {
            if (envelope.at(at) != '\n')
                return false;
            ++at;
        }
    }
    return true;
}

