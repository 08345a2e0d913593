// One coaching cue the platform holds for the agent; a plain value.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace quillet::platform {

class AgentCue {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString urgency MEMBER urgency)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)

public:
    QString id;
    QString text;
    // "info" when the platform gives none; the panel marks "critical".
    QString urgency = QStringLiteral("info");
    // Invalid when unknown.
    QDateTime createdAt;

    bool operator==(const AgentCue &other) const {
        return id == other.id && text == other.text && urgency == other.urgency &&
               (createdAt.isValid() == other.createdAt.isValid()) &&
               (!createdAt.isValid() || createdAt == other.createdAt);
    }
};

} // namespace quillet::platform

Q_DECLARE_METATYPE(quillet::platform::AgentCue)
