// The QML handle of one message content: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ChatMessageContentCore;

class ChatMessageContentGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ChatMessageContentCore *core READ getCore CONSTANT)

public:
    // Moved to the GUI thread when made in the SDK thread.
    explicit ChatMessageContentGui(QSharedPointer<ChatMessageContentCore> core);
    ~ChatMessageContentGui() override;
    ChatMessageContentCore *getCore() const { return m_core.data(); }
    QSharedPointer<ChatMessageContentCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ChatMessageContentCore> m_core;
};
