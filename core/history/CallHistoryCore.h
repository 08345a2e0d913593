// One entry of the call history as the screens show it, values read once from the SDK's log; GUI thread.
#pragma once

#include "tool/enum/TavrelEnums.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// PLACEHOLDER of the call-history subsystem's entry: the values come from the SDK's call log
// as stored; contact names, outcome classes and the favourites store come with that subsystem.
class CallHistoryCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString remoteAddress READ remoteAddress CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString remoteNumber READ remoteNumber CONSTANT)
    Q_PROPERTY(bool isOutgoing READ isOutgoing CONSTANT)
    Q_PROPERTY(bool isMissed READ isMissed CONSTANT)
    Q_PROPERTY(bool isDnd READ isDnd CONSTANT)
    Q_PROPERTY(TavrelEnums::CallStatus status READ status CONSTANT)
    Q_PROPERTY(QDateTime date READ date CONSTANT)
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(bool isNotConnected READ isNotConnected CONSTANT)
    Q_PROPERTY(bool invalidNumber READ invalidNumber CONSTANT)
    Q_PROPERTY(int outcomeReason READ outcomeReason CONSTANT)
    Q_PROPERTY(int attemptCount READ attemptCount NOTIFY attemptCountChanged)
    Q_PROPERTY(bool canFavorite READ canFavorite CONSTANT)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY isFavoriteChanged)
    Q_PROPERTY(bool isConference READ isConference CONSTANT)
    Q_PROPERTY(bool hasChat READ hasChat CONSTANT)
    Q_PROPERTY(QObject *conferenceInfo READ conferenceInfo CONSTANT)

public:
    // What the SDK thread reads out of one log.
    struct Values {
        QString callId;
        QString remoteAddress;
        QString remoteDisplayName;
        bool outgoing = false;
        int status = 0;
        QDateTime date;
        int duration = 0;
        int errorCode = 0;
        bool conference = false;
    };

    explicit CallHistoryCore(const Values &values, QObject *parent = nullptr);

    QString callId() const { return m_values.callId; }
    QString remoteAddress() const { return m_values.remoteAddress; }
    QString displayName() const { return m_displayName; }
    QString remoteNumber() const { return m_remoteNumber; }
    QString dialNumber() const { return m_dialNumber; }
    bool isOutgoing() const { return m_values.outgoing; }
    bool isMissed() const { return status() == TavrelEnums::CallStatus::Missed; }
    bool isDnd() const { return false; }
    TavrelEnums::CallStatus status() const { return TavrelEnums::CallStatus(m_values.status); }
    QDateTime date() const { return m_values.date; }
    int duration() const { return m_values.duration; }
    bool isNotConnected() const;
    bool invalidNumber() const;
    // 1 no answer, 2 busy, 3 rejected, 4 cancelled; 0 for a call that connected.
    int outcomeReason() const;
    int attemptCount() const { return m_attemptCount; }
    void setAttemptCount(int count);
    bool canFavorite() const;
    bool isFavorite() const { return m_favorite; }
    bool isConference() const { return m_values.conference; }
    bool hasChat() const { return false; }
    QObject *conferenceInfo() const { return nullptr; }

signals:
    void attemptCountChanged();
    void isFavoriteChanged();
    // PLACEHOLDER: kept on the entry only, until the favourites store is reached.
    void lSetFavorite(bool favorite);

private:
    Values m_values;
    QString m_displayName;
    QString m_remoteNumber;
    QString m_dialNumber;
    int m_attemptCount = 1;
    bool m_favorite = false;
};
