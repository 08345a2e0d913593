// The QML handle of one conversation: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "core/chat/ChatCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ChatGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ChatCore *core READ getCore CONSTANT)

public:
    // Moved to the application's thread when made in the SDK thread.
    explicit ChatGui(QSharedPointer<ChatCore> core, QObject *parent = nullptr);
    ~ChatGui() override;

    ChatCore *getCore() const { return m_core.data(); }
    // A handle of the same conversation that only the QML engine owns: for a holder that outlives
    // the list this handle came from (a list deletes the handles of its rows when it goes).
    Q_INVOKABLE ChatGui *newHandle() const;
    QSharedPointer<ChatCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ChatCore> m_core;
};
