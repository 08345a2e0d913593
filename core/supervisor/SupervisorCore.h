// The supervisor's agent list and supervision starts for QML (SupervisorCpp); GUI thread.
// PLACEHOLDER of the supervisor list: it owns its provider, reports whether the console is
// usable and forwards list and start requests, but keeps no rows, loading state or supervision
// session yet; the list proper replaces it behind the same constructor and operations.
#pragma once

#include "SupervisionProvider.h"

#include <QObject>
#include <QString>

class SupervisorCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY statusChanged)

public:
    // A null provider is replaced by one that refuses everything; the provider becomes a child.
    explicit SupervisorCore(SupervisionProvider *provider, QObject *parent = nullptr);

    bool available() const { return m_provider->isConfigured(); }
    SupervisionProvider *provider() const { return m_provider; }

    Q_INVOKABLE void refreshAgents();
    // True when a start was sent.
    Q_INVOKABLE bool startListening(const QString &agentId);
    // The console's session changed: the list is redrawn and its status announced.
    void notifyConfigurationChanged();

signals:
    void statusChanged();

private:
    SupervisionProvider *m_provider = nullptr;
};
