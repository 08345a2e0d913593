// The crash-report service stand-in handed to the kit: records every envelope it is sent and
// can be made slow; the envelopes read back with a reader of the test's own; any thread.
#pragma once

#include "tool/crash/kit/CrashTransport.h"

#include <QByteArrayList>
#include <QJsonObject>
#include <QList>
#include <QMutex>

#include <atomic>

struct TransportRecord {
    QMutex mutex;
    QByteArrayList envelopes;
    std::atomic_int made{0};
    std::atomic_int delayMs{0};
    std::atomic_int inFlight{0};
    std::atomic_int mostInFlight{0};

    QByteArrayList sent() {
        QMutexLocker lock(&mutex);
        return envelopes;
    }
    void reset() {
        QMutexLocker lock(&mutex);
        envelopes.clear();
        made = 0;
        delayMs = 0;
        mostInFlight = 0;
    }
};

// Pass as transportFactory with a TransportRecord as its user data.
CrashTransport *recordingTransport(void *record);

// One item of an envelope: its header and payload.
struct EnvelopeItem {
    QJsonObject header;
    QByteArray payload;
};
// The items, or an empty list when the envelope does not read as header line plus items.
QList<EnvelopeItem> envelopeItems(const QByteArray &envelope);
