/*
 * Copies an SDK device's name, user agent and last update time in the SDK thread, into an object
 * then handed to the GUI thread.
 */
#include "AccountDeviceCore.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountDeviceCore)

QSharedPointer<AccountDeviceCore> AccountDeviceCore::create(const std::shared_ptr<tavrel::AccountDevice> &device) {
    Thread::mustBeInTavrelThread(u"AccountDeviceCore::create"_s);
    QSharedPointer<AccountDeviceCore> core(new AccountDeviceCore(device));
    // Qt lets only an object's current thread push it to another, hence here.
    if (QCoreApplication *app = QCoreApplication::instance())
        core->moveToThread(app->thread());
    return core;
}

AccountDeviceCore::AccountDeviceCore(const std::shared_ptr<tavrel::AccountDevice> &device) {
    // It has no parent, so QML could otherwise garbage-collect it under the shared pointer.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    if (device) {
        m_deviceName = Utils::coreStringToAppString(device->getName());
        m_userAgent = Utils::coreStringToAppString(device->getUserAgent());
        m_lastUpdateTimestamp = QDateTime::fromSecsSinceEpoch(device->getLastUpdateTimestamp());
    }
    m_model = Utils::makeQObject_ptr<AccountDeviceModel>(device);
}

AccountDeviceCore::~AccountDeviceCore() {
    // The last shared pointer must therefore be dropped in the GUI thread.
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}
