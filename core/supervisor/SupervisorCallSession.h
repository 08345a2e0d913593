// The running supervision call for QML: its call id and the mode controller bound to its DTMF port; GUI thread.
#pragma once

#include "SupervisorDtmfPort.h"
#include "SupervisorMode.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class SupervisorCallSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString callId READ callId NOTIFY activeChanged)
    Q_PROPERTY(SupervisorMode *controller READ controller CONSTANT)

public:
    explicit SupervisorCallSession(QObject *parent = nullptr);
    ~SupervisorCallSession() override;

    bool active() const { return !m_port.isNull(); }
    QString callId() const { return m_port ? m_port->callId() : QString(); }
    SupervisorMode *controller() { return &m_controller; }

    // False for a null port or while a live port is bound. Every new call starts at Listen.
    bool bind(SupervisorDtmfPort *port);
    // The call ended or its port went: an outstanding digit is cancelled at the port first.
    void unbind();
    void syncReadiness();

signals:
    void activeChanged();
    // The bound call ended in error before it connected.
    void callFailed(const QString &reason);

private:
    void send(qulonglong id, QChar digit);
    void cutConnections();

    SupervisorMode m_controller;
    QPointer<SupervisorDtmfPort> m_port;
    QList<QMetaObject::Connection> m_connections;
};
