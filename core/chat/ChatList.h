// The list of conversations for the UI; GUI thread.
#pragma once

#include "core/chat/ChatCore.h"
#include "tool/list/ListProxy.h"

#include <QMutex>
#include <QSharedPointer>

// PLACEHOLDER of the chat rooms' conversation list: it holds no conversation and loads none
// (chat is off by default); the reload from the SDK comes with the chat subsystem. Owned by a
// QSharedPointer whose deleter is deleteLater.
class ChatList : public ListProxy {
    Q_OBJECT

public:
    static QSharedPointer<ChatList> create();
    explicit ChatList(QObject *parent = nullptr);

    // The listed conversation whose identifier equals the text; null when none. Any thread.
    QSharedPointer<ChatCore> findChatById(const QString &identifier) const;

signals:
    // Asks the list to reload its conversations.
    void lUpdate();

private:
    mutable QMutex m_mutex;
};
