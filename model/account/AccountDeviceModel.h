// Holds one device of an account as the account manager listed it; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/AccountDevice.h"

#include <QObject>
#include <memory>

class AccountDeviceModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    AccountDeviceModel(const std::shared_ptr<tavrel::AccountDevice> &device, QObject *parent = nullptr);
    ~AccountDeviceModel() override;

    std::shared_ptr<tavrel::AccountDevice> getDevice() const { return m_device; }

private:
    std::shared_ptr<tavrel::AccountDevice> m_device;
};
