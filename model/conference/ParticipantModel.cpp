/*
 * Holds one SDK participant, possibly null, and reads its address on request.
 */
#include "ParticipantModel.h"

#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantModel)

ParticipantModel::ParticipantModel(std::shared_ptr<tavrel::Participant> participant, QObject *parent)
    : QObject(parent), m_participant(std::move(participant)) {
    // Tests the member, because the parameter has been moved from and is empty by now.
    if (m_participant)
        Thread::mustBeInTavrelThread(getClassName());
}

ParticipantModel::~ParticipantModel() {
    Thread::mustBeInTavrelThread(u"~ParticipantModel"_s);
}

std::shared_ptr<const tavrel::Address> ParticipantModel::getAddress() const {
    return m_participant ? m_participant->getAddress() : nullptr;
}
