/*
 * Shows a TimeZoneList through one sort and filter stage and translates a zone into its row in
 * that stage.
 */
#include "TimeZoneProxy.h"

TimeZoneProxy::SortFilterList::SortFilterList(QAbstractItemModel *list) : SortFilterProxy(list) {
}

bool TimeZoneProxy::SortFilterList::filterAcceptsRow(int, const QModelIndex &) const {
    return true;
}

bool TimeZoneProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    auto *l = left.data(1).value<TimeZoneModel *>();
    auto *r = right.data(1).value<TimeZoneModel *>();
    // When either row has no model, list order decides.
    return l && r ? TimeZoneList::lessThan(*l, *r) : left.row() < right.row();
}

TimeZoneProxy::TimeZoneProxy(QObject *parent) : LimitProxy(parent), m_list(TimeZoneList::create()) {
    m_stage = new SortFilterList(m_list.data());
    // As a child of the list, the stage is deleted with it.
    m_stage->setParent(m_list.data());
    setSourceModels(m_stage);
}

TimeZoneProxy::~TimeZoneProxy() = default;

int TimeZoneProxy::getIndex(TimeZoneModel *model) const {
    // Tested first because get() answers 0 for an empty list, which would pass for a real row.
    if (!m_list || m_list->rowCount() == 0)
        return -1;
    const int row = m_list->get(model ? model->getTimeZone() : QTimeZone::systemTimeZone());
    const QModelIndex index = m_stage->mapFromSource(m_list->index(row, 0));
    return index.isValid() ? index.row() : -1;
}
