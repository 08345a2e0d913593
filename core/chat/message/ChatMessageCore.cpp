#include "ChatMessageCore.h"

#include "model/chat/ChatMessageModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

DEFINE_ABSTRACT_OBJECT(ChatMessageCore)

QSharedPointer<ChatMessageCore> ChatMessageCore::create(const std::shared_ptr<tavrel::ChatMessage> &message) {
    QSharedPointer<ChatMessageCore> core(new ChatMessageCore(message), &QObject::deleteLater);
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ChatMessageCore::ChatMessageCore(const std::shared_ptr<tavrel::ChatMessage> &message) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    if (!message)
        return;
    m_model = Utils::makeQObject_ptr<ChatMessageModel>(message);
    m_model->setSelf(m_model);
    m_text = m_model->getText();
    m_state = TavrelEnums::fromTavrel(m_model->getState());
}

ChatMessageCore::~ChatMessageCore() {
    if (m_model)
        emit m_model->removeListener();
}

void ChatMessageCore::setSelf(const QSharedPointer<ChatMessageCore> &self) {
    if (!m_model)
        return;
    m_connection = SafeConnection<ChatMessageCore, ChatMessageModel>::create(self, m_model);
    auto connection = m_connection;
    m_connection->connectFromModel(&ChatMessageModel::msgStateChanged,
                                   [connection, this](std::shared_ptr<tavrel::ChatMessage>, tavrel::ChatMessage::State state) {
                                       const auto mirrored = TavrelEnums::fromTavrel(state);
                                       const QString text = m_model->getText();
                                       connection->invokeToCore([this, mirrored, text]() {
                                           if (m_text != text) {
                                               m_text = text;
                                               emit textChanged();
                                           }
                                           if (m_state != mirrored) {
                                               m_state = mirrored;
                                               emit messageStateChanged();
                                           }
                                       });
                                   });
}
