/*
 * Shows the rows of its own EmojiList whose body contains the filter text; a new filter runs the
 * row test again, and a list reset is announced as a change of reactions.
 */
#include "EmojiProxy.h"

DEFINE_ABSTRACT_OBJECT(EmojiProxy)

EmojiProxy::EmojiProxy(QObject *parent) : LimitProxy(parent), m_list(EmojiList::create()) {
    setSourceModel(m_list.data());
    connect(m_list.data(), &QAbstractItemModel::modelReset, this, &EmojiProxy::reactionsChanged);
    connect(this, &EmojiProxy::filterChanged, this, [this]() { QSortFilterProxyModel::invalidateFilter(); });
}

EmojiProxy::~EmojiProxy() {
    // Members are destroyed before the base class, so the source is detached while m_list still
    // exists.
    QSortFilterProxyModel::setSourceModel(nullptr);
}

void EmojiProxy::setFilter(const QString &filter) {
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
}

bool EmojiProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    return m_list->getAt(sourceRow).body().contains(m_filter);
}
