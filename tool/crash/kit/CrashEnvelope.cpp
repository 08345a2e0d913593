/*
 * Serialises a report into one growing byte buffer: the constructor writes the envelope header,
 * and events and attachments then pass through addItem, which appends them in call order.
 */
#include "CrashEnvelope.h"

#include <QDateTime>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

CrashEnvelope::CrashEnvelope(const QString &eventId) {
    const QJsonObject header{
        {u"event_id"_s, eventId},
        {u"sent_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
    };
    m_bytes = QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
}

void CrashEnvelope::addEvent(const QJsonObject &event) {
    addItem({{u"type"_s, u"event"_s}}, QJsonDocument(event).toJson(QJsonDocument::Compact));
}

void CrashEnvelope::addAttachment(const QByteArray &payload, const QString &fileName, const QString &attachmentType) {
    QJsonObject header{{u"type"_s, u"attachment"_s}, {u"filename"_s, fileName}};
    if (!attachmentType.isEmpty())
        header.insert(u"attachment_type"_s, attachmentType);
    addItem(header, payload);
}

void CrashEnvelope::addItem(QJsonObject header, const QByteArray &payload) {
    // The length counts the payload alone, not the newline added after it: a 3-byte payload is
    // announced as 3 although 4 bytes follow the header line.
    header.insert(u"length"_s, double(payload.size()));
    m_bytes += QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
    m_bytes += payload;
    m_bytes += '\n';
}
