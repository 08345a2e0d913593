#include "LimitProxy.h"

#include "tool/list/SortFilterProxy.h"

LimitProxy::LimitProxy(QObject *parent) : QSortFilterProxyModel(parent) {
    connect(this, &QAbstractItemModel::rowsInserted, this, &LimitProxy::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &LimitProxy::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &LimitProxy::countChanged);
    // haveMore only changes with the number of rows shown.
    connect(this, &LimitProxy::countChanged, this, &LimitProxy::haveMoreChanged);
}

LimitProxy::~LimitProxy() = default;

bool LimitProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    return m_maxDisplayItems == -1 || sourceRow < m_maxDisplayItems;
}

void LimitProxy::invalidateFilter() {
    QSortFilterProxyModel::invalidateFilter();
}

void LimitProxy::displayMore() {
    const int target = getDisplayCount(sourceRowCount(), m_maxDisplayItems + m_displayItemsStep);
    if (target != rowCount()) setMaxDisplayItems(target);
}

int LimitProxy::getCount() const {
    return rowCount();
}

int LimitProxy::getFilterType() const {
    auto *source = sortFilterSource();
    return source ? source->getFilterType() : 0;
}

void LimitProxy::setFilterType(int filterType) {
    if (auto *source = sortFilterSource()) source->setFilterType(filterType);
}

void LimitProxy::setSourceModels(SortFilterProxy *sortFilterProxy) {
    // The SortFilterProxy was connected to its list when it was built, so these handlers run
    // after it has taken the change in.
    if (auto *list = sortFilterProxy->sourceModel()) {
        // While the list itself adds or drops rows, the sorted view's changes are the list's:
        // onAdded and onRemoved take the window anew once the list is done.
        connect(list, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { m_listChanging = true; });
        connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_listChanging = true; });
        connect(list, &QAbstractItemModel::rowsInserted, this, &LimitProxy::onAdded);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &LimitProxy::onRemoved);
    }
    // A new filter moves rows that were past the window to its front without this view
    // looking at them again: the window is taken anew first, so that whoever hears of the
    // new filter below sees its rows.
    connect(sortFilterProxy, &SortFilterProxy::filterTextChanged, this, &LimitProxy::invalidateFilter);
    connect(sortFilterProxy, &SortFilterProxy::filterTypeChanged, this, &LimitProxy::invalidateFilter);
    connect(sortFilterProxy, &SortFilterProxy::filterTextChanged, this,
            &LimitProxy::filterTextChanged);
    connect(sortFilterProxy, &SortFilterProxy::filterTypeChanged, this,
            &LimitProxy::filterTypeChanged);
    // A view whose list is replaced keeps its filter.
    if (auto *old = sortFilterSource()) {
        sortFilterProxy->setFilterType(old->getFilterType());
        sortFilterProxy->setFilterText(old->getFilterText());
    }
    QSortFilterProxyModel::setSourceModel(sortFilterProxy);
    // The window is the first rows of the sorted view, but a row it takes in or lets go moves
    // every row after it without this view looking at them again: a row pushed past the window
    // would stay shown and a row that moved up into it would stay hidden. Connected after the
    // base class's own handlers, so these run once this view has taken the change in.
    connect(sortFilterProxy, &QAbstractItemModel::rowsInserted, this, &LimitProxy::onSourceRowsShifted);
    connect(sortFilterProxy, &QAbstractItemModel::rowsRemoved, this, &LimitProxy::onSourceRowsShifted);
    connect(sortFilterProxy, &QAbstractItemModel::rowsMoved, this, &LimitProxy::onSourceRowsShifted);
}

void LimitProxy::onSourceRowsShifted() {
    if (m_maxDisplayItems >= 0 && !m_listChanging) invalidateFilter();
}

void LimitProxy::onAdded() {
    m_listChanging = false;
    // A full view grows with each added row, so that a row sorted in front does not push a
    // shown row out of view.
    if (sourceRowCount() >= m_maxDisplayItems && m_maxDisplayItems >= 1)
        setMaxDisplayItems(m_maxDisplayItems + 1);
}

void LimitProxy::onRemoved() {
    m_listChanging = false;
    // Rows beyond the window move up into it, announced as inserted rows: a reset of the
    // layout would make a view build every row again and forget which one was current.
    if (m_maxDisplayItems >= 0) invalidateFilter();
}

QVariant LimitProxy::getAt(int index) const {
    auto *source = sourceModel();
    if (!source) return QVariant();
    return source->data(mapToSource(this->index(index, 0)), Qt::DisplayRole);
}

QVariantList LimitProxy::getAll() const {
    QVariantList all;
    auto *source = sourceModel();
    if (!source) return all;
    const int count = getCount();
    all.reserve(count);
    for (int row = 0; row < count; ++row)
        all << source->data(mapToSource(index(row, 0)), Qt::DisplayRole);
    return all;
}

bool LimitProxy::getHaveMore() const {
    return getCount() < sourceRowCount();
}

QString LimitProxy::getFilterText() const {
    auto *source = sortFilterSource();
    return source ? source->getFilterText() : QString();
}

void LimitProxy::setFilterText(const QString &filterText) {
    if (auto *source = sortFilterSource()) source->setFilterText(filterText);
}

int LimitProxy::getInitialDisplayItems() const {
    return m_initialDisplayItems;
}

void LimitProxy::setInitialDisplayItems(int initialDisplayItems) {
    if (initialDisplayItems == m_initialDisplayItems) return;
    m_initialDisplayItems = initialDisplayItems;
    // Also when unlimited (-1): the first page is the initial one.
    if (m_maxDisplayItems <= initialDisplayItems) setMaxDisplayItems(initialDisplayItems);
    emit initialDisplayItemsChanged();
}

int LimitProxy::getMaxDisplayItems() const {
    return m_maxDisplayItems;
}

void LimitProxy::setMaxDisplayItems(int maxDisplayItems) {
    if (maxDisplayItems == m_maxDisplayItems) return;
    const int sourceCount = sourceRowCount();
    const int shownBefore = getDisplayCount(sourceCount);
    m_maxDisplayItems = maxDisplayItems;
    // Finds the maximum already equal, so only the initial value changes.
    if (m_initialDisplayItems > maxDisplayItems) setInitialDisplayItems(maxDisplayItems);
    emit maxDisplayItemsChanged();
    if (!sourceModel()) return;
    // Re-filter only when the number of rows shown changes.
    if (getDisplayCount(sourceCount) != shownBefore) invalidateFilter();
}

int LimitProxy::getDisplayItemsStep() const {
    return m_displayItemsStep;
}

void LimitProxy::setDisplayItemsStep(int displayItemsStep) {
    if (displayItemsStep <= 0 || displayItemsStep == m_displayItemsStep) return;
    m_displayItemsStep = displayItemsStep;
    emit displayItemsStepChanged();
}

int LimitProxy::getDisplayCount(int count, int maximum) {
    return maximum < 0 ? count : std::min(count, maximum);
}

int LimitProxy::getDisplayCount(int count) const {
    return getDisplayCount(count, m_maxDisplayItems);
}

int LimitProxy::sourceRowCount() const {
    auto *source = sourceModel();
    return source ? source->rowCount() : 0;
}

SortFilterProxy *LimitProxy::sortFilterSource() const {
    return dynamic_cast<SortFilterProxy *>(sourceModel());
}
