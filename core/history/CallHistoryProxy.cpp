#include "CallHistoryProxy.h"

#include "core/IGuiApplicationPort.h"
#include "core/history/CallHistoryList.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallHistoryProxy)

namespace {
// Without an application (the cores tested alone) the proxies still share one list, for as
// long as one of them holds it.
QWeakPointer<CallHistoryList> &standaloneHistoryList() {
    static QWeakPointer<CallHistoryList> list;
    return list;
}

QSharedPointer<CallHistoryList> sharedHistoryList() {
    if (IGuiApplicationPort *app = IGuiApplicationPort::instance()) {
        auto list = app->getCallHistoryList();
        if (!list) {
            list = CallHistoryList::create();
            app->setCallHistoryList(list);
        }
        return list;
    }
    auto list = standaloneHistoryList().toStrongRef();
    if (!list) {
        list = CallHistoryList::create();
        standaloneHistoryList() = list;
    }
    return list;
}
} // namespace

CallHistoryProxy::SortFilterList::SortFilterList(CallHistoryList *list, Qt::SortOrder order)
    : SortFilterProxy(list, order), m_list(list) {
}

bool CallHistoryProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const CallHistoryList::SearchKey *key = sourceModel() == m_list ? m_list->searchKeyAt(sourceRow) : nullptr;
    if (!key)
        return false;
    if (m_rowFilter.filterType() != m_filterType || m_rowFilter.text() != m_filterText)
        m_rowFilter = CallHistory::RowFilter(m_filterType, m_filterText);
    // The "Not connected" list shows every failed attempt, an invalid number too, as its count does.
    return m_rowFilter.accepts(key->missed, key->outcomeRow, key->displayName, key->remoteAddress);
}

bool CallHistoryProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    // Sorted descending: the last row of the list comes first.
    return left.row() < right.row();
}

CallHistoryProxy::CallHistoryProxy(QObject *parent) : LimitProxy(parent) {
    m_historyList = sharedHistoryList();
    connect(m_historyList.data(), &CallHistoryList::listAboutToBeReset, this, &CallHistoryProxy::listAboutToBeReset);
    connect(m_historyList.data(), &CallHistoryList::notConnectedTodayCountChanged, this,
            &CallHistoryProxy::notConnectedTodayCountChanged);
    connect(m_historyList.data(), &CallHistoryList::rebuildingChanged, this, &CallHistoryProxy::rebuildingChanged);
    connect(m_historyList.data(), &CallHistoryList::removeFailed, this, &CallHistoryProxy::removeFailed);
    m_filterList = new SortFilterList(m_historyList.data(), Qt::DescendingOrder);
    setSourceModels(m_filterList);
    // After midnight the attempts of "today" are others: the list is rebuilt.
    if (IGuiApplicationPort *app = IGuiApplicationPort::instance()) {
        QWeakPointer<CallHistoryList> list = m_historyList;
        app->onCurrentDateChanged(this, [list]() {
            if (const auto shared = list.toStrongRef())
                emit shared->lUpdate(true);
        });
    }
}

CallHistoryProxy::~CallHistoryProxy() {
    // The filter list has the shared history list as parent: it goes with this view.
    QSortFilterProxyModel::setSourceModel(nullptr);
    delete m_filterList.data();
}

int CallHistoryProxy::notConnectedTodayCount() const {
    return m_historyList ? m_historyList->notConnectedTodayCount() : 0;
}

bool CallHistoryProxy::isRebuilding() const {
    return m_historyList && m_historyList->isRebuilding();
}

void CallHistoryProxy::removeAllEntries() {
    m_historyList->removeAllEntries();
}

void CallHistoryProxy::removeEntriesWithFilter(const QString &filter) {
    m_historyList->removeEntriesWithFilter(filter);
}

void CallHistoryProxy::reload() {
    emit m_historyList->lUpdate(true);
}
