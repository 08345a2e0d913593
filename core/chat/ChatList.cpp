#include "ChatList.h"

QSharedPointer<ChatList> ChatList::create() {
    return QSharedPointer<ChatList>(new ChatList(), &QObject::deleteLater);
}

ChatList::ChatList(QObject *parent) : ListProxy(parent) {
}

QSharedPointer<ChatCore> ChatList::findChatById(const QString &identifier) const {
    if (identifier.isEmpty())
        return nullptr;
    QMutexLocker locker(&m_mutex);
    for (const auto &chat : getSharedList<ChatCore>())
        if (chat && chat->identifier() == identifier)
            return chat;
    return nullptr;
}
