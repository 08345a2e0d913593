// The view of one supervision call that the DTMF port works on; GUI thread.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>

class SpyCallHandle : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SpyCallHandle() override = default;

    virtual QString callId() const = 0;
    virtual bool streamsRunning() const = 0;
    virtual bool conference() const = 0;
    virtual bool telephoneEventNegotiated() const = 0;
    virtual void sendSupervisorDtmf(quint64 id, QChar digit) = 0;
    virtual void cancelSupervisorDtmf(quint64 id) = 0;
    virtual void applyTelephoneEventsNegotiated(bool negotiated) = 0;

signals:
    void observedChanged();
    // The call ended in error before it ever connected; reason is the call's own text (may be
    // empty). Comes before ended().
    void failed(const QString &reason);
    void ended();
    void dtmfProcessed(qulonglong id, bool sent);
};
