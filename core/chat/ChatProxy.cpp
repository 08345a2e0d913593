/*
 * Sorts and searches a ChatList for a view. Setting a source wires the search text towards the
 * list and its announced rooms back as handles, then asks for a reload; look-ups and additions go
 * through to the current list.
 */
#include "ChatProxy.h"

#include "core/chat/ChatGui.h"

DEFINE_ABSTRACT_OBJECT(ChatProxy)

ChatProxy::ChatProxy(QObject *parent) {
    Q_UNUSED(parent)
    m_list = ChatList::create();
    setSourceModel(m_list.data());
}

ChatProxy::~ChatProxy() {
    disconnect(m_filterConnection);
    disconnect(m_addedConnection);
    // The base version is called directly: it detaches the list before m_list is released, without
    // the sorting and modelChanged of the override.
    QSortFilterProxyModel::setSourceModel(nullptr);
}

void ChatProxy::setSourceModel(QAbstractItemModel *model) {
    disconnect(m_filterConnection);
    disconnect(m_addedConnection);
    auto *list = qobject_cast<ChatList *>(model);
    if (list) {
        m_filterConnection = connect(this, &SortFilterProxy::filterTextChanged, list, [this, list]() { emit list->filterChanged(getFilterText()); });
        m_addedConnection = connect(list, &ChatList::chatAdded, this, [this](QSharedPointer<ChatCore> chat) {
            if (chat)
                emit chatAdded(new ChatGui(chat));
        });
        emit list->lUpdate();
    }
    QSortFilterProxyModel::setSourceModel(list);
    sort(0, Qt::AscendingOrder);
    emit modelChanged();
}

bool ChatProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    // Calling all pairs equal keeps the list's own order during a search, as Qt's sort is stable.
    if (!getFilterText().isEmpty())
        return false;
    auto *list = qobject_cast<ChatList *>(sourceModel());
    if (!list)
        return false;
    const auto rows = list->getSharedList<ChatCore>();
    auto at = [&rows](const QModelIndex &index) {
        return index.row() >= 0 && index.row() < rows.size() ? rows[index.row()] : nullptr;
    };
    const auto a = at(left), b = at(right);
    if (!a || !b)
        return false;
    // Newer counts as less, so ascending order puts a room updated at 200 before one at 100.
    return a->getLastUpdatedTime() > b->getLastUpdatedTime();
}

int ChatProxy::findChatIndex(ChatGui *chatGui) {
    auto *list = qobject_cast<ChatList *>(sourceModel());
    if (!list)
        return -1;
    const int row = list->findChatIndex(chatGui);
    if (row < 0)
        return -1;
    // A row the proxy filters out maps to an invalid index, whose row is -1 too.
    return mapFromSource(list->index(row, 0)).row();
}

bool ChatProxy::addChatInList(ChatGui *chatGui) {
    auto *list = qobject_cast<ChatList *>(sourceModel());
    if (!list || !chatGui)
        return false;
    return list->addChatInList(chatGui->getSharedCore(), true);
}
