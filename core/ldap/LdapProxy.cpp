#include "LdapProxy.h"

DEFINE_ABSTRACT_OBJECT(LdapProxy)

bool LdapProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    auto *list = qobject_cast<LdapList *>(sourceModel());
    if (!list)
        return false;
    const auto rows = list->getSharedList<LdapCore>();
    const auto a = left.row() < rows.size() ? rows[left.row()] : nullptr;
    const auto b = right.row() < rows.size() ? rows[right.row()] : nullptr;
    return a && b && a->getSipDomain().compare(b->getSipDomain(), Qt::CaseSensitive) < 0;
}

LdapProxy::LdapProxy(QObject *parent) : LimitProxy(parent) {
    m_list = LdapList::create();
    m_sorted = new SortFilterList(m_list.data(), Qt::AscendingOrder);
    setSourceModels(m_sorted);
}

LdapProxy::~LdapProxy() {
    setSourceModel(nullptr);
}

void LdapProxy::removeAllEntries() {
    m_list->removeAllEntries();
}

void LdapProxy::removeEntriesWithFilter() {
    const int shown = rowCount();
    QList<QSharedPointer<LdapCore>> cores(shown);
    const auto rows = m_list->getSharedList<LdapCore>();
    for (int row = shown - 1; row >= 0; --row) {
        const QModelIndex source = m_sorted->mapToSource(m_sorted->index(row, 0));
        cores[row] = source.row() < rows.size() ? rows[source.row()] : nullptr;
    }
    for (const auto &core : cores)
        if (core)
            m_list->ListProxy::remove(core.objectCast<QObject>());
}

void LdapProxy::updateView() {
    emit m_list->lUpdate();
}
