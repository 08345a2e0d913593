// The mode buttons of a supervision call: Listen, Whisper or Join, shown once its digit was sent; GUI thread.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>

// The call server acts on the digit and confirms nothing: the mode shown is the last one whose
// digit left, and a failed or cancelled command says so. Ids are never reused within a run.
class SupervisorMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    enum Mode { Listen = 0, Whisper = 1, Join = 2 };
    Q_ENUM(Mode)

    explicit SupervisorMode(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool available() const { return m_available; }
    bool pending() const { return m_pendingId != 0; }
    QString error() const { return m_error; }

    // True when the request was issued; a refusal may already have completed it on return.
    Q_INVOKABLE bool requestMode(SupervisorMode::Mode mode);
    // The result of the digit of request id; another id is ignored.
    void completeRequest(quint64 id, bool sent);
    // Losing readiness cancels an outstanding request.
    void setAvailable(bool available);
    // Unavailable, Listen, no error; an outstanding request is cancelled.
    void reset();

signals:
    void stateChanged();
    void sendRequested(qulonglong id, QChar digit);
    void requestCancelled(qulonglong id);

private:
    Mode m_mode = Listen;
    Mode m_requestedMode = Listen;
    bool m_available = false;
    quint64 m_lastRequestId = 0;
    quint64 m_pendingId = 0;
    QString m_error;
};
