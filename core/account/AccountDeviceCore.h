// One device of an account (name, user agent, last update), built in the SDK thread and read on the GUI thread.
#pragma once

#include "model/account/AccountDeviceModel.h"
#include "tool/thread/AbstractObject.h"

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

// Never changes after construction: a new list is fetched instead. Owned by the application
// (the list and the handles), never by the QML engine.
class AccountDeviceCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString deviceName READ getDeviceName CONSTANT)
    Q_PROPERTY(QString userAgent READ getUserAgent CONSTANT)
    Q_PROPERTY(QDateTime lastUpdateTimestamp READ getLastUpdateTimestamp CONSTANT)

public:
    // SDK thread: the record and its model; the record moves to the GUI thread and is deleted
    // directly when its last holder lets go.
    static QSharedPointer<AccountDeviceCore> create(const std::shared_ptr<tavrel::AccountDevice> &device);
    ~AccountDeviceCore() override;

    QString getDeviceName() const { return m_deviceName; }
    QString getUserAgent() const { return m_userAgent; }
    // Local time of the device's last update.
    QDateTime getLastUpdateTimestamp() const { return m_lastUpdateTimestamp; }
    const std::shared_ptr<AccountDeviceModel> &getModel() const { return m_model; }

private:
    explicit AccountDeviceCore(const std::shared_ptr<tavrel::AccountDevice> &device);

    QString m_deviceName;
    QString m_userAgent;
    QDateTime m_lastUpdateTimestamp;
    std::shared_ptr<AccountDeviceModel> m_model;
};
