// The QML handle of one conversation: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "core/chat/ChatCore.h"

#include <QObject>
#include <QSharedPointer>

class ChatGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(ChatCore *core READ getCore CONSTANT)

public:
    explicit ChatGui(QSharedPointer<ChatCore> core, QObject *parent = nullptr);

    ChatCore *getCore() const { return m_core.data(); }
    QSharedPointer<ChatCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ChatCore> m_core;
};
