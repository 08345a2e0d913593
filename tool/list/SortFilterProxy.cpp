/*
 * Holds the filter type and text and runs the rows through Qt's sort and filter proxy again when
 * either changes. Both setters ignore an equal value and signal only after the rows are refreshed,
 * so a listener already sees the new selection.
 */
#include "SortFilterProxy.h"

SortFilterProxy::SortFilterProxy() : QSortFilterProxyModel() {
}

SortFilterProxy::SortFilterProxy(QAbstractItemModel *list) : QSortFilterProxyModel(list) {
    // A reset of the source is not relayed to count here; the views above track it.
    connect(this, &QAbstractItemModel::rowsInserted, this, &SortFilterProxy::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &SortFilterProxy::countChanged);
    setSourceModel(list);
}

SortFilterProxy::SortFilterProxy(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list) {
    // Sorts by column 0; Qt's dynamic sorting, on by default, then places later insertions in
    // order.
    sort(0, order);
}

SortFilterProxy::~SortFilterProxy() = default;

void SortFilterProxy::setSourceModel(QAbstractItemModel *model) {
    if (auto *old = sourceModel()) QObject::disconnect(this, nullptr, old, nullptr);
    QSortFilterProxyModel::setSourceModel(model);
}

void SortFilterProxy::deleteSourceModel() {
    if (auto *source = sourceModel()) {
        // Deletion waits for the event loop, so the source is still alive while the next line
        // detaches it. If it is also this view's parent, the view goes with it.
        source->deleteLater();
        setSourceModel(nullptr);
    }
}

int SortFilterProxy::getCount() const {
    return rowCount();
}

int SortFilterProxy::getFilterType() const {
    return m_filterType;
}

void SortFilterProxy::setFilterType(int filterType) {
    // Compared through the virtual getter, so an override decides what counts as unchanged.
    if (filterType == getFilterType()) return;
    m_filterType = filterType;
    QSortFilterProxyModel::invalidateFilter();
    emit filterTypeChanged(filterType);
}

QString SortFilterProxy::getFilterText() const {
    return m_filterText;
}

void SortFilterProxy::setFilterText(const QString &filterText) {
    if (filterText == m_filterText) return;
    if (m_resetsOnNewSearch) {
        beginResetModel();
        m_filterText = filterText;
        endResetModel();
    } else {
        m_filterText = filterText;
        QSortFilterProxyModel::invalidateFilter();
    }
    emit filterTextChanged();
}

void SortFilterProxy::invalidateFilter() {
    QSortFilterProxyModel::invalidateFilter();
}

QVariant SortFilterProxy::getAt(int index) const {
    auto *source = sourceModel();
    if (!source) return QVariant();
    return source->data(mapToSource(this->index(index, 0)), Qt::DisplayRole);
}

void SortFilterProxy::setSortOrder(Qt::SortOrder order) {
    sort(0, order);
}

void SortFilterProxy::remove(int index, int count) {
    // Neighbouring view rows may lie apart in the source: if view rows 0 and 1 map to source rows
    // 5 and 2, remove(0, 2) takes out those two.
    removeRows(index, count, QModelIndex());
}
