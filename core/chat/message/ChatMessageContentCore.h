// One content of a chat message as the UI sees it, and its QML handle; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the chat messages issue: the content's model, which the conversation
// hands to the message it sends. The chat messages issue completes both classes.
#pragma once

#include <QObject>
#include <QSharedPointer>
#include <memory>

class ChatMessageContentModel;

class ChatMessageContentCore : public QObject {
    Q_OBJECT

public:
    explicit ChatMessageContentCore(std::shared_ptr<ChatMessageContentModel> model) : m_model(std::move(model)) {}
    std::shared_ptr<ChatMessageContentModel> getContentModel() const { return m_model; }

private:
    std::shared_ptr<ChatMessageContentModel> m_model;
};

class ChatMessageContentGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(ChatMessageContentCore *core READ getCore CONSTANT)

public:
    explicit ChatMessageContentGui(QSharedPointer<ChatMessageContentCore> core, QObject *parent = nullptr)
        : QObject(parent), m_core(std::move(core)) {}
    ChatMessageContentCore *getCore() const { return m_core.data(); }
    QSharedPointer<ChatMessageContentCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ChatMessageContentCore> m_core;
};
