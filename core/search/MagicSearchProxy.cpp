/*
 * Gives QML a filtered, sorted and length-limited view of one contact search. Rows pass from the
 * list, which several views may share, through a stage owned by this view that filters and orders
 * them, and then through the limit on displayed items. So there are three row numberings, and a
 * row must be mapped through the stage whenever it crosses between view and list. Settings of the
 * search go to the list and affect each view sharing it, while the filter type and the view to
 * hide against belong to the stage. Replacing the list therefore replaces the stage, and those two
 * are carried over.
 */
#include "MagicSearchProxy.h"

#include "core/IGuiApplicationPort.h"

using namespace Qt::StringLiterals;

MagicSearchProxy::SortFilterList::SortFilterList(MagicSearchList *list, Qt::SortOrder order)
    : SortFilterProxy(list, order), m_list(list) {
    // An answer's rows arrive in slices, so each inserted slice has to be filtered and sorted into
    // place as it comes.
    setDynamicSortFilter(true);
}

// Favorites alone, or with bits other than Ldap, accepts a starred contact whatever its source:
// Favorites | App also takes a starred contact that is not stored. With Ldap set, the star is only
// a precondition and the source bits still decide, so Favorites | Ldap turns away a starred
// contact that is not from LDAP.
bool MagicSearchProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    const FriendCore *contact = sourceParent.isValid() ? nullptr : contactAt(sourceRow);
    const int type = m_filterType;
    if (!contact || type == None || m_list->isLeaving(sourceRow))
        return false;
    bool accepted = false;
    bool decided = false;
    if (type & Favorites) {
        if (!contact->getStarred())
            return false;
        if (!(type & Ldap)) {
            accepted = true;
            decided = true;
        }
    }
    if (!decided)
        accepted = ((type & Ldap) && contact->isLdap()) || ((type & CardDAV) && contact->isCardDAV()) ||
                   ((type & App) && contact->getIsStored() && !contact->isLdap()) ||
                   ((type & Other) && !contact->getIsStored() && !contact->isLdap());
    if (!accepted)
        return false;
    // A single address in common with the other view is enough to hide the contact here. The
    // lookup goes through that view's filter but not its display limit, so a contact it has
    // accepted but not yet displayed is hidden too.
    if (!m_hideListProxy)
        return true;
    for (const auto &entry : contact->getAllAddresses())
        if (m_hideListProxy->findFriendIndexByAddress(entry.toMap().value(u"address"_s).toString()) != -1)
            return false;
    return true;
}

// Walks the rows this stage shows, not those of the list, and stops at the first one leaving.
bool MagicSearchProxy::SortFilterList::showsLeavingRow() const {
    for (int row = 0, count = rowCount(); row < count; ++row)
        if (m_list->isLeaving(mapToSource(index(row, 0)).row()))
            return true;
    return false;
}

// The source group outranks the name: with the search "bob", a stored "Zoe" still comes before an
// unstored "bob". Within a group, a sort name equal to the search text goes first, then names
// follow QString's own order, which is case-sensitive ("Zoe" before "adam").
bool MagicSearchProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const FriendCore *a = left.isValid() ? contactAt(left.row()) : nullptr;
    const FriendCore *b = right.isValid() ? contactAt(right.row()) : nullptr;
    if (!a || !b)
        return true;
    const bool aFirst = a->getIsStored() || a->isLdap() || a->isCardDAV();
    const bool bFirst = b->getIsStored() || b->isLdap() || b->isCardDAV();
    if (aFirst != bFirst)
        return aFirst;
    // References, not copies: a sort of thousands of rows compares them many times over.
    const QString &aName = a->getSortName();
    const QString &bName = b->getSortName();
    const QString &search = m_list->getSearchRef();
    if (aName == search)
        return true;
    if (bName == search)
        return false;
    return aName < bName;
}

MagicSearchProxy::MagicSearchProxy(QObject *parent) : LimitProxy(parent) {
    setList(MagicSearchList::create());
    // Asks the list again for the same text, which setSearchText would ignore as unchanged.
    connect(this, &MagicSearchProxy::forceUpdate, this, [this] {
        if (m_list)
            emit m_list->lSearch(m_searchText, m_list->getSourceFlags(), m_list->getAggregationFlag(),
                                 m_list->getMaxResults());
    }, Qt::DirectConnection);
    if (IGuiApplicationPort *app = IGuiApplicationPort::instance())
        app->onCurrentDateChanged(this, [this] { emit forceUpdate(); });
}

// The list can outlive this view when shared, so its connections go first. The stage is a child,
// destroyed only in QObject's destructor after the proxy classes are gone, so it is detached while
// they still exist.
MagicSearchProxy::~MagicSearchProxy() {
    if (m_list)
        disconnect(m_list.data(), nullptr, this, nullptr);
    QSortFilterProxyModel::setSourceModel(nullptr);
}

MagicSearchProxy::SortFilterList *MagicSearchProxy::stage() const {
    return dynamic_cast<SortFilterList *>(sourceModel());
}

void MagicSearchProxy::setList(QSharedPointer<MagicSearchList> list) {
    if (list == m_list)
        return;
    if (m_list)
        disconnect(m_list.data(), nullptr, this, nullptr);
    // Read before setSourceModels below, after which stage() returns the new one.
    SortFilterList *previous = stage();
    m_list = list;
    if (!m_list)
        return;
    connect(m_list.data(), &MagicSearchList::sourceFlagsChanged, this, &MagicSearchProxy::sourceFlagsChanged,
            Qt::QueuedConnection);
    connect(m_list.data(), &MagicSearchList::aggregationFlagChanged, this, &MagicSearchProxy::aggregationFlagChanged,
            Qt::QueuedConnection);
    connect(m_list.data(), &MagicSearchList::maxResultsChanged, this, &MagicSearchProxy::maxResultsChanged,
            Qt::QueuedConnection);
    connect(m_list.data(), &MagicSearchList::showMeChanged, this, &MagicSearchProxy::showMeChanged,
            Qt::QueuedConnection);
    // Whichever list the proxy uses now: a section sharing a list follows that list's searches.
    connect(m_list.data(), &MagicSearchList::resultsProcessed, this, &MagicSearchProxy::resultsProcessed,
            Qt::QueuedConnection);
    // At once: the view stops hiding the rows (and its spinner) before it makes the rows' items.
    connect(m_list.data(), &MagicSearchList::firstRowsInstalled, this, &MagicSearchProxy::firstRowsInstalled);
    // Queued, so the stage and the contact are looked up when this runs, not when the signal was
    // sent. The filter is run again before mapping the row; a contact it turns away is announced
    // with row -1.
    connect(m_list.data(), &MagicSearchList::friendCreated, this, [this](int index, FriendGui *) {
        SortFilterList *current = stage();
        if (!current || !m_list)
            return;
        current->invalidateFilter();
        const QModelIndex listIndex = m_list->index(index, 0);
        const FriendCore *contact = m_list->contactAt(listIndex.row());
        if (contact && !contact->isLdap() && !contact->isCardDAV())
            emit localFriendCreated(current->mapFromSource(listIndex).row());
    }, Qt::QueuedConnection);
    connect(m_list.data(), &MagicSearchList::initialized, this, &MagicSearchProxy::initialized, Qt::QueuedConnection);
    // Rows about to be removed leave this view first, all in one pass of its filter. Leaving
    // only turns rows away, so a view none of whose rows leave would filter to the same rows:
    // its pass over every row of the list is skipped (the sections a keystroke empties or does
    // not touch, beside the one it narrows).
    connect(m_list.data(), &MagicSearchList::rowsLeaving, this, [this] {
        if (SortFilterList *current = stage(); current && current->showsLeavingRow())
            current->invalidateFilter();
    });
    // At once: a view hides the rows of the text before and drops its selection.
    connect(m_list.data(), &MagicSearchList::searchStarted, this, &MagicSearchProxy::searchStarted);
    auto *next = new SortFilterList(m_list.data(), Qt::AscendingOrder);
    // The stage belongs to this view; the list may be shared by others.
    next->setParent(this);
    if (previous) {
        next->setFilterType(previous->getFilterType());
        next->m_hideListProxy = previous->m_hideListProxy;
        if (MagicSearchProxy *hide = next->m_hideListProxy) {
            // The connections made for the previous stage have that stage as receiver and end with
            // it, so the new one needs its own.
            connect(hide, &LimitProxy::countChanged, next, &SortFilterProxy::invalidateFilter, Qt::QueuedConnection);
            connect(hide, &QAbstractItemModel::modelReset, next, &SortFilterProxy::invalidateFilter,
                    Qt::QueuedConnection);
        }
    }
    connect(m_list.data(), &MagicSearchList::friendStarredChanged, this, [this] {
        // Filtered again row by row, so that views on top see rows leave and count anew.
        if (SortFilterList *current = stage(); current && (current->getFilterType() & Favorites))
            current->invalidateFilter();
    }, Qt::QueuedConnection);
    setSourceModels(next);
    if (previous) {
        // Deletion waits for the event loop; detaching now stops the old stage from following its
        // list in the meantime.
        previous->setSourceModel(nullptr);
        previous->deleteLater();
    }
}

void MagicSearchProxy::setSearchText(const QString &text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    if (m_list)
        m_list->setSearch(text);
    emit searchTextChanged();
}

int MagicSearchProxy::getSourceFlags() const {
    return m_list ? m_list->getSourceFlags() : 0;
}
// Nothing is emitted here: the list's change signal comes back through the connections made in
// setList, and so reaches each view sharing the list.
void MagicSearchProxy::setSourceFlags(int flags) {
    if (m_list)
        m_list->setSourceFlags(flags);
}
int MagicSearchProxy::getMaxResults() const {
    return m_list ? m_list->getMaxResults() : -1;
}
void MagicSearchProxy::setMaxResults(int maxResults) {
    if (m_list)
        m_list->setMaxResults(maxResults);
}
bool MagicSearchProxy::getShowMe() const {
    return m_list && m_list->getShowMe();
}
void MagicSearchProxy::setShowMe(bool showMe) {
    if (m_list)
        m_list->setShowMe(showMe);
}
TavrelEnums::MagicSearchAggregation MagicSearchProxy::getAggregationFlag() const {
    return m_list ? m_list->getAggregationFlag() : TavrelEnums::MagicSearchAggregation::Friend;
}
void MagicSearchProxy::setAggregationFlag(TavrelEnums::MagicSearchAggregation flag) {
    if (m_list)
        m_list->setAggregationFlag(flag);
}

// Both views then show the same search, each through its own filter, and a text set on either one
// searches for both. A null proxy, or one without a list, changes nothing.
void MagicSearchProxy::setParentProxy(MagicSearchProxy *proxy) {
    if (!proxy || !proxy->m_list)
        return;
    m_parentProxy = proxy;
    setList(proxy->m_list);
    emit parentProxyChanged();
}

void MagicSearchProxy::setFrameWindow(QQuickWindow *window) {
    if (!m_list || window == m_list->getFrameWindow())
        return;
    m_list->setFrameWindow(window);
    emit frameWindowChanged();
}

MagicSearchProxy *MagicSearchProxy::getHideListProxy() const {
    SortFilterList *current = stage();
    return current ? current->m_hideListProxy : nullptr;
}

void MagicSearchProxy::setHideListProxy(MagicSearchProxy *proxy) {
    SortFilterList *current = stage();
    if (!current || current->m_hideListProxy == proxy)
        return;
    // Limited to the stage as receiver, so other connections of that view stay.
    if (current->m_hideListProxy)
        disconnect(current->m_hideListProxy, nullptr, current, nullptr);
    current->m_hideListProxy = proxy;
    current->invalidateFilter();
    if (proxy) {
        // Queued: filtered again once the other view has settled its own rows, not from inside
        // its change signals.
        connect(proxy, &LimitProxy::countChanged, current, &SortFilterProxy::invalidateFilter, Qt::QueuedConnection);
        connect(proxy, &QAbstractItemModel::modelReset, current, &SortFilterProxy::invalidateFilter,
                Qt::QueuedConnection);
    }
    emit hideListProxyChanged();
}

// Returns a row of the stage, which can lie beyond the display limit, or -1 when the list has no
// such address or the filter turns its row away.
int MagicSearchProxy::findFriendIndexByAddress(const QString &address) {
    SortFilterList *current = stage();
    if (!current || !m_list)
        return -1;
    const int row = m_list->findFriendIndexByAddress(address);
    if (row == -1)
        return -1;
    return current->mapFromSource(m_list->index(row, 0)).row();
}

// Looks in the whole list, so it also finds a contact this view filters out. Each call makes a new
// handle, without a parent.
FriendGui *MagicSearchProxy::findFriendByAddress(const QString &address) {
    const auto contact = m_list ? m_list->findFriendByAddress(address) : nullptr;
    return contact ? new FriendGui(contact) : nullptr;
}

FriendCore *MagicSearchProxy::getCoreAt(int index) const {
    const SortFilterList *sorted = stage();
    if (!m_list || !sorted || index < 0 || index >= rowCount())
        return nullptr;
    // Two mappings: from the displayed row to the stage's row, then from there to the list's.
    const QModelIndex inStage = mapToSource(this->index(index, 0));
    return m_list->contactAt(sorted->mapToSource(inStage).row());
}

// Raises the display limit only when the row falls outside it; a limit of -1 is left alone. With a
// limit of 10 and a step of 5, row 12 raises it to 17, while row 9 changes nothing.
int MagicSearchProxy::loadUntil(const QString &address) {
    const int row = findFriendIndexByAddress(address);
    if (row != -1 && m_maxDisplayItems != -1 && m_maxDisplayItems <= row)
        setMaxDisplayItems(row + m_displayItemsStep);
    return row;
}
