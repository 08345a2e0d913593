// The supervision provider's console over the application's platform role client; GUI thread.
#pragma once

#include "core/supervisor/ConsoleSupervisionProvider.h"

#include <QPointer>

namespace quillet::platform {
class PhoneRoleClient;
}

class AppConsoleAdapter : public ConsoleSupervisionProvider::Console {
public:
    explicit AppConsoleAdapter(QPointer<quillet::platform::PhoneRoleClient> roleClient);

    // While the role client exists and holds a session token.
    bool sessionUsable() const override;
    // Forwarded to the role client while it exists; nothing once it is gone.
    void requestAgents() override;
    void requestSupervision(const QString &agentId) override;

private:
    QPointer<quillet::platform::PhoneRoleClient> m_roleClient;
};
