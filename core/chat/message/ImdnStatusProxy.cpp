/*
 * Shows the rows of its own ImdnStatusList whose state equals the filter. A new list arrives as a
 * model reset, passed on as imdnStatusListChanged; a new filter makes every row be tested again.
 */
#include "ImdnStatusProxy.h"

DEFINE_ABSTRACT_OBJECT(ImdnStatusProxy)

ImdnStatusProxy::ImdnStatusProxy(QObject *parent) : LimitProxy(parent), m_list(ImdnStatusList::create()) {
    setSourceModel(m_list.data());
    connect(m_list.data(), &QAbstractItemModel::modelReset, this, &ImdnStatusProxy::imdnStatusListChanged);
    connect(this, &ImdnStatusProxy::filterChanged, this, [this]() { QSortFilterProxyModel::invalidate(); });
}

ImdnStatusProxy::~ImdnStatusProxy() {
    // Members go before the base class, so the proxy lets go of m_list first.
    QSortFilterProxyModel::setSourceModel(nullptr);
}

void ImdnStatusProxy::setFilter(TavrelEnums::ChatMessageState filter) {
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
}

bool ImdnStatusProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    return m_list->getAt(sourceRow).state() == m_filter;
}
