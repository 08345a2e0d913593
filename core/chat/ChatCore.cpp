#include "ChatCore.h"

#include "sdk/ChatRoom.h"

#include <QJSEngine>

QSharedPointer<ChatCore> ChatCore::create(const std::shared_ptr<tavrel::ChatRoom> &room) {
    if (!room)
        return nullptr;
    QSharedPointer<ChatCore> core(new ChatCore(room), &QObject::deleteLater);
    QJSEngine::setObjectOwnership(core.data(), QJSEngine::CppOwnership);
    return core;
}

ChatCore::ChatCore(const std::shared_ptr<tavrel::ChatRoom> &room)
    : m_room(room), m_identifier(QString::number(quintptr(room.get()), 16)) {
}

void ChatCore::setParticipants(const QList<QSharedPointer<ParticipantCore>> &participants) {
    m_participants = participants;
    emit participantsChanged();
}
