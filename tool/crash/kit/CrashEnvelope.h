// Builds the envelope a report is stored and sent as: a header line, then items, each an item
// header line followed by its payload; pure.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class CrashEnvelope {
public:
    explicit CrashEnvelope(const QString &eventId);
    void addEvent(const QJsonObject &event);
    // attachmentType empty: a plain attachment.
    void addAttachment(const QByteArray &payload, const QString &fileName, const QString &attachmentType);
    QByteArray bytes() const { return m_bytes; }

private:
    void addItem(QJsonObject header, const QByteArray &payload);
    QByteArray m_bytes;
};
