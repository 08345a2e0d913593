/*
 * Checks that one account device's holder is created and destroyed on the SDK thread; the device
 * itself comes from the caller.
 */
#include "AccountDeviceModel.h"

#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountDeviceModel)

AccountDeviceModel::AccountDeviceModel(const std::shared_ptr<tavrel::AccountDevice> &device, QObject *parent)
    : QObject(parent), m_device(device) {
    Thread::mustBeInTavrelThread(getClassName());
}

AccountDeviceModel::~AccountDeviceModel() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
}
