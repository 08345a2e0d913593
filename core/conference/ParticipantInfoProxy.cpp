/*
 * Shows a chat's participants to QML through a sorting stage placed between the list and this
 * view. Setting a chat hands its shared core to the list, which then follows that chat by itself.
 */
#include "ParticipantInfoProxy.h"

#include "core/chat/ChatGui.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantInfoProxy)

ParticipantInfoProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
}

bool ParticipantInfoProxy::SortFilterList::filterAcceptsRow(int, const QModelIndex &) const {
    return true;
}

bool ParticipantInfoProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    // Source rows are compared, so an ascending sort gives back 0, 1, 2 as 0, 1, 2.
    return left.row() < right.row();
}

ParticipantInfoProxy::ParticipantInfoProxy(QObject *parent) : LimitProxy(parent), m_list(ParticipantInfoList::create()) {
    auto *stage = new SortFilterList(m_list.data(), Qt::AscendingOrder);
    stage->setParent(this);
    setSourceModels(stage);
}

ParticipantInfoProxy::~ParticipantInfoProxy() = default;

void ParticipantInfoProxy::setChat(ChatGui *chat) {
    const auto core = chat ? chat->getSharedCore() : nullptr;
    // The conversation by its object only: its title may name a person.
    if (chat)
        qDebug() << "[ParticipantInfoProxy] set current chat " << chat;
    else
        qDebug() << "[ParticipantInfoProxy] set current chat NULL";
    if (chat == m_chat)
        return;
    // The handle is merely watched through a QPointer; the list shares the core, so its rows stay
    // valid when QML collects the handle.
    m_chat = chat;
    m_list->setChatCore(core);
    emit chatChanged();
}
