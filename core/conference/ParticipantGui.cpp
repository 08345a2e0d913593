/*
 * Wraps a participant core for QML, either one it is given or, when QML itself creates the handle,
 * a new one without a participant.
 */
#include "ParticipantGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantGui)

ParticipantGui::ParticipantGui(QObject *parent) : QObject(parent), m_core(ParticipantCore::create(nullptr)) {
}

ParticipantGui::ParticipantGui(QSharedPointer<ParticipantCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    // Only the thread an object lives in can push it to another, so the move is made here.
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}

ParticipantGui::~ParticipantGui() {
    Thread::mustBeInMainThread(u"~ParticipantGui"_s);
}
