#include "CarddavProxy.h"

DEFINE_ABSTRACT_OBJECT(CarddavProxy)

bool CarddavProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    auto *list = qobject_cast<CarddavList *>(sourceModel());
    if (!list)
        return false;
    const auto rows = list->getSharedList<CarddavCore>();
    const auto a = left.row() < rows.size() ? rows[left.row()] : nullptr;
    const auto b = right.row() < rows.size() ? rows[right.row()] : nullptr;
    return a && b && a->getDisplayName().compare(b->getDisplayName(), Qt::CaseSensitive) < 0;
}

CarddavProxy::CarddavProxy(QObject *parent) : LimitProxy(parent) {
    m_list = CarddavList::create();
    m_sorted = new SortFilterList(m_list.data(), Qt::AscendingOrder);
    setSourceModels(m_sorted);
}

CarddavProxy::~CarddavProxy() {
    setSourceModel(nullptr);
}

void CarddavProxy::removeAllEntries() {
    m_list->removeAllEntries();
}

void CarddavProxy::removeEntriesWithFilter() {
    const int shown = rowCount();
    QList<QSharedPointer<CarddavCore>> cores(shown);
    const auto rows = m_list->getSharedList<CarddavCore>();
    for (int row = shown - 1; row >= 0; --row) {
        const QModelIndex source = m_sorted->mapToSource(m_sorted->index(row, 0));
        cores[row] = source.row() < rows.size() ? rows[source.row()] : nullptr;
    }
    for (const auto &core : cores)
        if (core) {
            m_list->ListProxy::remove(core.objectCast<QObject>());
            core->remove();
        }
}

void CarddavProxy::updateView() {
    emit m_list->lUpdate();
}
