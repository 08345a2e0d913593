// The supervision features the platform granted to the signed-in role; GUI thread.
#pragma once

#include <QObject>

namespace quillet::platform {

struct PhoneRoleFeaturesData {
    bool listen = false;
    bool whisper = false;
    bool barge = false;
    bool agentPanel = false;
    bool operator==(const PhoneRoleFeaturesData &) const = default;
};

// One object for the role client's whole life, so QML binds to it once.
class RoleFeatures : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool listen READ listen NOTIFY featuresChanged)
    Q_PROPERTY(bool whisper READ whisper NOTIFY featuresChanged)
    Q_PROPERTY(bool barge READ barge NOTIFY featuresChanged)
    Q_PROPERTY(bool agentPanel READ agentPanel NOTIFY featuresChanged)

public:
    explicit RoleFeatures(QObject *parent = nullptr) : QObject(parent) {}

    bool listen() const { return m_data.listen; }
    bool whisper() const { return m_data.whisper; }
    bool barge() const { return m_data.barge; }
    bool agentPanel() const { return m_data.agentPanel; }
    PhoneRoleFeaturesData data() const { return m_data; }

    // featuresChanged once when any of the four differs.
    void set(const PhoneRoleFeaturesData &features) {
        if (features == m_data)
            return;
        m_data = features;
        emit featuresChanged();
    }

signals:
    void featuresChanged();

private:
    PhoneRoleFeaturesData m_data;
};

} // namespace quillet::platform
