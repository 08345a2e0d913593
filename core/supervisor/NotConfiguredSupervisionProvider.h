// The provider of a supervisor list that has none: it refuses everything; GUI thread.
#pragma once

#include "SupervisionProvider.h"

class NotConfiguredSupervisionProvider : public SupervisionProvider {
    Q_OBJECT

public:
    using SupervisionProvider::SupervisionProvider;

    bool isConfigured() const override { return false; }
    void refreshAgents() override;
    void startSupervision(const QString &agentId) override;
};
