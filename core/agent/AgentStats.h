// Today's figures of the signed-in agent as the platform reports them, and their cache form; any thread.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace AgentStatsApi {
// Each list is tried in its order; the first key present with a value that is not null wins.
inline const QStringList kStatusKeys{QStringLiteral("status"), QStringLiteral("availability")};
inline const QStringList kCallsTodayKeys{QStringLiteral("calls"), QStringLiteral("callsToday"),
                                         QStringLiteral("calls_today")};
inline const QStringList kConnectedCallsKeys{QStringLiteral("connected"), QStringLiteral("connectedCalls"),
                                             QStringLiteral("connected_calls")};
inline const QStringList kConnectRateKeys{QStringLiteral("connectRate"), QStringLiteral("connect_rate"),
                                          QStringLiteral("connectionRate")};
inline const QStringList kTalkTimeKeys{QStringLiteral("talkSec"), QStringLiteral("talkTimeSeconds"),
                                       QStringLiteral("talk_time_seconds"), QStringLiteral("talkTime"),
                                       QStringLiteral("talkSeconds")};
inline const QStringList kTargetKeys{QStringLiteral("target"), QStringLiteral("targetCalls"),
                                     QStringLiteral("target_calls"), QStringLiteral("callsTarget")};
inline const QString kTargetsKey = QStringLiteral("targets");
inline const QString kStatsPath = QStringLiteral("/api/phone/v1/me/stats");
} // namespace AgentStatsApi

// A plain value: -1 (or empty, or NoStatus) is "not reported" for every figure.
struct AgentStats {
    enum Status : qint32 { NoStatus = 0, Available = 1, WrapUp = 2, Break = 3 };

    Status status = NoStatus;
    qint32 callsToday = -1;
    qint32 connectedCalls = -1;
    qint32 connectRate = -1; // whole percent, 0 to 100
    // The reply named a connect rate but gave no usable value.
    bool connectRateWithheld = false;
    qint64 talkSeconds = -1;
    qint32 targetCalls = -1; // > 0 when reported
    QString progressMetric;
    qint64 progressValue = -1;
    qint64 progressTarget = -1; // > 0 when reported
    QString progressLabel;      // such as "12 of 40 calls"
    double progressRatio = -1.0; // 0.0 to 1.0

    // Reads any of the platform's reply shapes; what cannot be read stays not reported.
    static AgentStats fromJson(const QJsonObject &object);
    // The one canonical shape, which fromJson reads back to the same value.
    QJsonObject toJson() const;

    static QString statusCode(Status status);
    // "45s", "59m", "1h 02m"; "0m" for zero or less.
    static QString talkTimeLabel(qint64 seconds);

    bool isEmpty() const;
    bool operator==(const AgentStats &other) const;
    bool operator!=(const AgentStats &other) const { return !(*this == other); }
};
