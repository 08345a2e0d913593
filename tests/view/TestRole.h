// Shows a role and its features on a role client from QML, as the next start would from the
// role cache (no session comes with it); GUI thread, for the QML tests.
#pragma once

#include <QObject>
#include <QVariantMap>

class TestRole : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // client: RoleCpp; role: "agent", "team_lead" or "supervisor"; features: listen, whisper,
    // barge, agentPanel. True when the client shows the role afterwards.
    Q_INVOKABLE bool show(QObject *client, const QString &role, const QVariantMap &features);
};
