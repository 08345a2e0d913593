// The QML handle of a chat message: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "core/chat/message/ChatMessageCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ChatMessageGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ChatMessageCore *core READ getCore CONSTANT)

public:
    // Moved to the GUI thread when made in the SDK thread.
    explicit ChatMessageGui(QSharedPointer<ChatMessageCore> core, QObject *parent = nullptr);
    ~ChatMessageGui() override;
    ChatMessageCore *getCore() const { return m_core.data(); }
    QSharedPointer<ChatMessageCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ChatMessageCore> m_core;
};
