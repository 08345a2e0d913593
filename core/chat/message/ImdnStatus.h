// One recipient's delivery state of a chat message as QML reads it, and the count entry per
// state; value type, any thread.
#pragma once

#include "tool/enum/TavrelEnums.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

class ImdnStatus {
    Q_GADGET
    Q_PROPERTY(QString address MEMBER m_address)
    Q_PROPERTY(TavrelEnums::ChatMessageState state MEMBER m_state)
    Q_PROPERTY(QDateTime lastUpdatedTime MEMBER m_lastUpdatedTime)

public:
    ImdnStatus() = default;
    ImdnStatus(QString address, TavrelEnums::ChatMessageState state, QDateTime lastUpdatedTime)
        : m_address(std::move(address)), m_state(state), m_lastUpdatedTime(std::move(lastUpdatedTime)) {}
    static ImdnStatus createMessageImdnStatusVariant(const QString &address, TavrelEnums::ChatMessageState state,
                                                     const QDateTime &lastUpdatedTime) {
        return ImdnStatus(address, state, lastUpdatedTime);
    }

    QString address() const { return m_address; }
    TavrelEnums::ChatMessageState state() const { return m_state; }
    QDateTime lastUpdatedTime() const { return m_lastUpdatedTime; }

    bool operator==(const ImdnStatus &other) const {
        return m_state == other.m_state && m_address == other.m_address && m_lastUpdatedTime == other.m_lastUpdatedTime;
    }
    bool operator!=(const ImdnStatus &other) const { return !(*this == other); }

private:
    QString m_address;
    TavrelEnums::ChatMessageState m_state = TavrelEnums::ChatMessageState::StateIdle;
    QDateTime m_lastUpdatedTime;
};
Q_DECLARE_METATYPE(ImdnStatus)

// {"state": the state (as the enum, for QML), "count": recipients in it}.
QVariant createImdnStatusSingletonVariant(TavrelEnums::ChatMessageState state, int count);
