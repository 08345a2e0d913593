// The port through which a supervision session sends its mode digits on the supervision call;
// GUI thread.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>

class SupervisorDtmfPort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SupervisorDtmfPort() override = default;

    virtual QString callId() const = 0;
    // Whether a digit can leave now as a telephone event.
    virtual bool rfc2833Ready() const = 0;
    // The digit's result comes as rfc2833Sent(id, sent), once.
    virtual void sendRfc2833(quint64 id, QChar digit) = 0;
    virtual void cancelRfc2833(quint64 id) { Q_UNUSED(id) }

signals:
    void readinessChanged();
    void rfc2833Sent(qulonglong id, bool sent);
    // The supervision call ended in error before it connected (before callEnded).
    void callFailed(const QString &reason);
    void callEnded();
};
