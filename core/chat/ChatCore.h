// One conversation for the UI; GUI thread.
#pragma once

#include "core/conference/ParticipantCore.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

namespace tavrel {
class ChatRoom;
}

// PLACEHOLDER of the chat rooms' conversation object: it only keeps its SDK room and an
// identifier, and the participants that its owner sets; the messages, the participants read
// from the room and their model come with the chat subsystem.
class ChatCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString identifier READ identifier CONSTANT)

public:
    // Null without a room. Deleted later on its thread.
    static QSharedPointer<ChatCore> create(const std::shared_ptr<tavrel::ChatRoom> &room);
    explicit ChatCore(const std::shared_ptr<tavrel::ChatRoom> &room);

    QString identifier() const { return m_identifier; }
    std::shared_ptr<tavrel::ChatRoom> room() const { return m_room.lock(); }
    // The conversation's participants, the local participant last.
    QList<QSharedPointer<ParticipantCore>> getParticipants() const { return m_participants; }
    void setParticipants(const QList<QSharedPointer<ParticipantCore>> &participants);

signals:
    void participantsChanged();

private:
    std::weak_ptr<tavrel::ChatRoom> m_room;
    QString m_identifier;
    QList<QSharedPointer<ParticipantCore>> m_participants;
};
