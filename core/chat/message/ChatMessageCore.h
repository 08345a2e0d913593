// One chat message as the UI sees it; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the chat messages issue: the message's summary text and delivery state,
// followed through its model. The chat messages issue completes it behind the same names.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

namespace tavrel {
class ChatMessage;
}
class ChatMessageModel;

class ChatMessageCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString text READ getText NOTIFY textChanged)
    Q_PROPERTY(TavrelEnums::ChatMessageState messageState READ getMessageState NOTIFY messageStateChanged)

public:
    // SDK thread; never null. Wired to its model and moved to the application's thread.
    static QSharedPointer<ChatMessageCore> create(const std::shared_ptr<tavrel::ChatMessage> &message);
    explicit ChatMessageCore(const std::shared_ptr<tavrel::ChatMessage> &message);
    ~ChatMessageCore() override;

    QString getText() const { return m_text; }
    TavrelEnums::ChatMessageState getMessageState() const { return m_state; }
    std::shared_ptr<ChatMessageModel> getModel() const { return m_model; }

signals:
    void textChanged();
    void messageStateChanged();

private:
    void setSelf(const QSharedPointer<ChatMessageCore> &self);

    QString m_text;
    TavrelEnums::ChatMessageState m_state = TavrelEnums::ChatMessageState::StateIdle;
    std::shared_ptr<ChatMessageModel> m_model;
    QSharedPointer<SafeConnection<ChatMessageCore, ChatMessageModel>> m_connection;
};
