// What the self-updater remembers between runs ("state.json"); a plain value, any thread.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

struct UpdateState {
    QString minimumVersion;        // a valid version or empty
    QString channel;
    QDateTime lastCheckUtc;        // invalid: never
    QString attemptedVersion;      // empty: no pending attempt
    QDateTime attemptedAtUtc;
    QMap<QString, qint64> highestSequence;  // by channel
};
