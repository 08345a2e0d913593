#include "ParticipantInfoProxy.h"

#include "core/conference/ParticipantGui.h"

ParticipantInfoProxy::ParticipantInfoProxy(QObject *parent) : ParticipantRows(parent) {
}

void ParticipantInfoProxy::setChat(ChatGui *chat) {
    if (m_chat == chat)
        return;
    m_chat = chat;
    disconnect(m_connection);
    m_chatCore = chat ? chat->getCore() : nullptr;
    if (m_chatCore)
        m_connection = connect(m_chatCore, &ChatCore::participantsChanged, this, &ParticipantInfoProxy::rebuild);
    rebuild();
    emit chatChanged();
}

void ParticipantInfoProxy::rebuild() {
    QList<QObject *> rows;
    if (m_chatCore)
        for (const auto &participant : m_chatCore->getParticipants())
            if (participant)
                rows << new ParticipantGui(participant, this);
    setRows(rows, true);
}
