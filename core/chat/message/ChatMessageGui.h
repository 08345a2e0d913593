// The QML handle of a chat message: holds its core, owned by the QML engine; GUI thread.
// MINIMAL PLACEHOLDER of the chat messages issue.
#pragma once

#include "core/chat/message/ChatMessageCore.h"

#include <QObject>
#include <QSharedPointer>

class ChatMessageGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(ChatMessageCore *core READ getCore CONSTANT)

public:
    explicit ChatMessageGui(QSharedPointer<ChatMessageCore> core, QObject *parent = nullptr);
    ChatMessageCore *getCore() const { return m_core.data(); }
    QSharedPointer<ChatMessageCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ChatMessageCore> m_core;
};
