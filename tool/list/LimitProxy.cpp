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
    SortFilterProxy *old = sortFilterSource();
    if (old) {
        disconnect(old, &QAbstractItemModel::rowsAboutToBeInserted, this, nullptr);
        disconnect(old, &QAbstractItemModel::rowsInserted, this, nullptr);
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, nullptr);
        disconnect(old, &QAbstractItemModel::rowsMoved, this, nullptr);
        if (auto *oldList = old->sourceModel()) {
            disconnect(oldList, &QAbstractItemModel::rowsAboutToBeInserted, this, nullptr);
            disconnect(oldList, &QAbstractItemModel::rowsInserted, this, nullptr);
        }
    }
    if (auto *list = sortFilterProxy->sourceModel()) {
        // Whether the list is adding a row on its own, for onAdded.
        connect(list, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    m_listAddsOneRow = first == last && !listInsertsPartOfALargerChange();
                });
        connect(list, &QAbstractItemModel::rowsInserted, this, [this] { m_listAddsOneRow = false; });
        // A reset of the list resets the source and this view with it: no second reset here,
        // which would make a view build every row again and forget which one was current.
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
    if (old) {
        sortFilterProxy->setFilterType(old->getFilterType());
        sortFilterProxy->setFilterText(old->getFilterText());
    }
    QSortFilterProxyModel::setSourceModel(sortFilterProxy);
    // The rows of the source itself, whether its list changed them or its own filtering did (a
    // row it filters out moves the rows after it up into this window). Connected after the
    // base class's own handlers, so that these run once this view has taken the change in.
    connect(sortFilterProxy, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { m_sourceRowsBeforeInsert = sourceRowCount(); });
    connect(sortFilterProxy, &QAbstractItemModel::rowsInserted, this, &LimitProxy::onAdded);
    connect(sortFilterProxy, &QAbstractItemModel::rowsRemoved, this, &LimitProxy::onRemoved);
    connect(sortFilterProxy, &QAbstractItemModel::rowsMoved, this, &LimitProxy::keepWindowWhole);
}

void LimitProxy::onAdded() {
    // A full view grows with each row its list adds on its own, so that a row sorted in front
    // does not push a shown row out of view. Rows added to a view that was not full, many at
    // once (a search's answer going in, a slice at a time), or let in by the source's filter,
    // fill the window without growing it.
    if (m_listAddsOneRow && m_sourceRowsBeforeInsert >= m_maxDisplayItems && m_maxDisplayItems >= 1)
        setMaxDisplayItems(m_maxDisplayItems + 1);
    keepWindowWhole();
}

void LimitProxy::onRemoved() {
    keepWindowWhole();
}

void LimitProxy::keepWindowWhole() {
    // The base class filters only the rows a change adds and leaves the others as they were:
    // after a removal the rows past the window stay out of it although the window has room,
    // and after an insertion in front the rows it pushed past the window stay in. Both show as
    // a count other than the window's. Filtered again, not sorted again: this view keeps its
    // source's order, and a new sort (a layout change) would make the views above rebuild every
    // row they show.
    if (sourceModel() && rowCount() != getDisplayCount(sourceRowCount()))
        QSortFilterProxyModel::invalidateFilter();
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
