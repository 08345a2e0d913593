/*
 * Wraps a device core for QML in a handle that shares its ownership, so the core stays alive as
 * long as a handle holds it.
 */
#include "ParticipantDeviceGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantDeviceGui)

ParticipantDeviceGui::ParticipantDeviceGui(QSharedPointer<ParticipantDeviceCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    // Only the thread an object lives in can push it to another, so the move is made here.
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}

ParticipantDeviceGui::~ParticipantDeviceGui() {
    Thread::mustBeInMainThread(u"~ParticipantDeviceGui"_s);
}
