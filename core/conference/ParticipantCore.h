// One participant of a conference as the UI sees it; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: only the administrator flag, read once in the
// SDK thread when the conference object is made. The conferences issue completes it.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Participant.h"

#include <QObject>
#include <QSharedPointer>
#include <memory>

class ParticipantCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // SDK thread; null for a null participant. The object is moved to the application's thread.
    static QSharedPointer<ParticipantCore> create(const std::shared_ptr<tavrel::Participant> &participant);
    explicit ParticipantCore(bool admin);

    bool isAdmin() const { return m_admin; }

private:
    bool m_admin = false;
};
