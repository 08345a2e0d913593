/*
 * Keeps a device record alive for as long as the QML engine holds the handle, through the shared
 * pointer taken at construction.
 */
#include "AccountDeviceGui.h"

#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountDeviceGui)

AccountDeviceGui::AccountDeviceGui(QSharedPointer<AccountDeviceCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    // Qt lets only an object's current thread push it elsewhere, so the move happens here.
    if (Thread::isInTavrelThread())
        if (QCoreApplication *app = QCoreApplication::instance())
            moveToThread(app->thread());
}

AccountDeviceGui::~AccountDeviceGui() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}
