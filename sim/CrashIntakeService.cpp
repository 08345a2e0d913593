/*
 * Takes crash-report envelopes, checks them and keeps the accepted ones in memory. handle() goes
 * from the cheap checks on path and headers to the body, which envelopeError() walks item by item
 * with the help of jsonLine(). Only an envelope that passes as a whole is appended to the reports
 * and then passed to the callback, if one is set.
 */
#include "sim/CrashIntakeService.h"

#include "sim/SimGuard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// The next line of the envelope from `at` as a JSON object; nullopt when there is no line feed
// or the line is no object.
std::optional<QJsonObject> jsonLine(const QByteArray &envelope, qsizetype &at) {
    // The line feed is required even when the header is the last line of the envelope.
    const qsizetype end = envelope.indexOf('\n', at);
    if (end < 0)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(envelope.mid(at, end - at), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    // The position moves past the line feed only on success; on failure the caller's position is
    // unchanged.
    at = end + 1;
    return doc.object();
}

} // namespace

bool CrashIntakeService::owns(const SimRequest &r) {
    // The project is not compared here, so a request for another project is still owned and gets
    // its 404 from handle().
    return r.segments.size() == 3 && r.segments[0] == u"api"_s && r.segments[2] == u"envelope"_s;
}

QString CrashIntakeService::envelopeError(const QByteArray &envelope, QString *eventId) {
    qsizetype at = 0;
    const std::optional<QJsonObject> header = jsonLine(envelope, at);
    if (!header)
        return u"the header line is no JSON object"_s;
    // Accepts 32 lowercase hex digits, or the same digits grouped 8-4-4-4-12 with dashes; capitals
    // are refused.
    static const QRegularExpression id(u"^[0-9a-f]{32}$|^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    const QString event = header->value(u"event_id"_s).toString();
    if (!id.match(event).hasMatch())
        return u"the header has no event_id"_s;
    int items = 0;
    while (at < envelope.size()) {
        const std::optional<QJsonObject> item = jsonLine(envelope, at);
        if (!item)
            return u"item %1: the header line is no JSON object"_s.arg(items + 1);
        const QJsonValue length = item->value(u"length"_s);
        const QString type = item->value(u"type"_s).toString();
        // The length must be a whole number of bytes, zero included: 12.5, -1 and the text "12"
        // are refused.
        if (!length.isDouble() || length.toDouble() < 0 || length.toDouble() != double(qint64(length.toDouble())))
            return u"item %1: no length"_s.arg(items + 1);
        if (type.isEmpty())
            return u"item %1: no type"_s.arg(items + 1);
        const qint64 size = qint64(length.toDouble());
        // Compared with the bytes left: at position 60 of 100, a length of 40 fits and 41 does
        // not.
        if (size > envelope.size() - at)
            return u"item %1: its length runs past the end"_s.arg(items + 1);
        const QByteArray payload = envelope.mid(at, size);
        at += size;
        // The last payload may end the envelope with or without a line feed. Between items the
        // line feed is required, and a second one would be read as the next item's header and
        // refused.
        if (at < envelope.size()) {
            if (envelope.at(at) != '\n')
                return u"item %1: no line feed after its payload"_s.arg(items + 1);
            ++at;
        }
        if (type == u"event"_s && !QJsonDocument::fromJson(payload).isObject())
            return u"item %1: the event is no JSON object"_s.arg(items + 1);
        if (item->value(u"attachment_type"_s).toString() == u"event.minidump"_s && !payload.startsWith("MDMP"))
            return u"item %1: the minidump has no MDMP signature"_s.arg(items + 1);
        ++items;
    }
    if (items == 0)
        return u"no item"_s;
    // Written only when the whole envelope has passed; the caller may pass null.
    if (eventId)
        *eventId = event;
    return {};
}

std::optional<SimAnswer> CrashIntakeService::handle(const SimRequest &r) {
    if (!owns(r))
        return std::nullopt;
    if (auto refused = SimGuard::methods(r, {"POST"}))
        return *refused;
    if (r.segments[1] != m_project)
        return SimGuard::notFound();
    if (r.header("X-Report-Key") != m_key)
        return SimAnswer::error(401, u"unknown_key"_s, u"no project has this public key"_s);
    if (!r.header("Content-Type").startsWith("application/octet-stream"))
        return SimAnswer::error(415, u"unsupported_media_type"_s, u"an envelope is application/octet-stream"_s);
    if (r.body.size() > MaxBytes)
        return SimAnswer::error(413, u"payload_too_large"_s);
    QString eventId;
    const QString error = envelopeError(r.body, &eventId);
    if (!error.isEmpty())
        return SimAnswer::error(400, u"invalid_envelope"_s, error);
    // Reports are not compared with earlier ones, so the same event id sent twice is kept twice.
    m_reports.append({QDateTime::currentDateTimeUtc(), eventId, r.body});
    if (m_accepted)
        m_accepted(m_reports.last());
    return SimAnswer::json(200, {{u"id"_s, eventId}});
}

} // namespace sim
