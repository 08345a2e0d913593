// One participant of a conference or a conversation on the SDK side: it holds the SDK participant; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Participant.h"

#include <QObject>
#include <memory>

class ParticipantModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit ParticipantModel(std::shared_ptr<tavrel::Participant> participant, QObject *parent = nullptr);
    ~ParticipantModel() override;

    // Null without a participant.
    std::shared_ptr<const tavrel::Address> getAddress() const;

private:
    std::shared_ptr<tavrel::Participant> m_participant;
};
