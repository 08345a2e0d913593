/*
 * Keeps shared pointers but looks items up by raw address: removal and lookup scan m_list from the
 * front, and a hit is removed through removeRow, so views get the base class's row notifications.
 */
#include "ListProxy.h"

ListProxy::ListProxy(QObject *parent) : AbstractListProxy<QSharedPointer<QObject>>(parent) {
}

ListProxy::~ListProxy() = default;

QVariant ListProxy::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_list.size() || role != Qt::DisplayRole)
        return QVariant();
    // The raw pointer adds no reference, so the object lives only while some shared pointer holds
    // it.
    return QVariant::fromValue(m_list[index.row()].get());
}

bool ListProxy::remove(QObject *itemToRemove) {
    if (!itemToRemove) return false;
    const char *className = itemToRemove->metaObject()->className();
    qInfo().nospace() << "Removing " << className << " : " << itemToRemove;
    int row = 0;
    for (; row < m_list.size(); ++row) {
        if (m_list[row].get() == itemToRemove) {
            // This can release the last reference and destroy the object, so itemToRemove is not
            // used after a success.
            if (removeRow(row)) return true;
            break;
        }
    }
    // After a full scan without a hit, row equals the size: three items log Count=3, index=3.
    qWarning().nospace() << "Item not found. Unable to remove " << className << " : "
                         << itemToRemove << ", Count=" << m_list.size() << ", index=" << row;
    return false;
}

void ListProxy::resetData() {
    beginResetModel();
    m_list.clear();
    endResetModel();
}

bool ListProxy::remove(QSharedPointer<QObject> itemToRemove) {
    return remove(itemToRemove.get());
}

QSharedPointer<QObject> ListProxy::get(QObject *itemToGet, int *row) const {
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list[i].get() == itemToGet) {
            if (row) *row = i;
            return m_list[i];
        }
    }
    if (row) *row = -1;
    return nullptr;
}
