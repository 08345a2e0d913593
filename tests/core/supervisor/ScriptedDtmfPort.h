// A supervision DTMF port whose readiness and digit results the test sets; test thread.
#pragma once

#include "core/supervisor/SupervisorDtmfPort.h"

#include <QList>
#include <QPair>

// Records sends and cancels and emits no result itself, so a test must emit rfc2833Sent to finish
// a digit.
class ScriptedDtmfPort : public SupervisorDtmfPort {
public:
    using SupervisorDtmfPort::SupervisorDtmfPort;

    bool ready = true;
    QList<QPair<quint64, QChar>> sent;
    QList<quint64> cancelled;
    QString id = QStringLiteral("spy-call-1");

    QString callId() const override { return id; }
    bool rfc2833Ready() const override { return ready; }
    void sendRfc2833(quint64 id, QChar digit) override { sent.append({id, digit}); }
    void cancelRfc2833(quint64 id) override { cancelled.append(id); }

    // Stores the value before the signal, so a handler that asks rfc2833Ready sees the new state;
    // writing ready directly changes the answer silently.
    void setReady(bool value) {
        ready = value;
        emit readinessChanged();
    }
};
