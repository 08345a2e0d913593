// The participants of a conversation, the local participant last, for the mention picker; GUI thread.
#pragma once

#include "core/chat/ChatGui.h"
#include "core/conference/ParticipantRows.h"

#include <QPointer>

class ParticipantInfoProxy : public ParticipantRows {
    Q_OBJECT
    // No conversation gives an empty list.
    Q_PROPERTY(ChatGui *chat READ chat WRITE setChat NOTIFY chatChanged)

public:
    explicit ParticipantInfoProxy(QObject *parent = nullptr);

    ChatGui *chat() const { return m_chat; }
    void setChat(ChatGui *chat);

signals:
    void chatChanged();

private:
    void rebuild();

    QPointer<ChatGui> m_chat;
    QPointer<ChatCore> m_chatCore;
    QMetaObject::Connection m_connection;
};
