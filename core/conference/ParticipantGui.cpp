#include "ParticipantGui.h"

#include <QQmlEngine>

ParticipantGui::ParticipantGui(QSharedPointer<ParticipantCore> core, QObject *parent)
    : QObject(parent), m_core(std::move(core)) {
    // A parentless handle is the engine's; one made as a list's child stays the list's.
    if (!parent)
        QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
}
