// List model of shared core objects, the base of every list of core objects; GUI thread.
#pragma once

#include "tool/list/AbstractListProxy.h"

#include <QDebug>
#include <QObject>
#include <QSharedPointer>

#include <algorithm>

class ListProxy : public AbstractListProxy<QSharedPointer<QObject>> {
    Q_OBJECT

public:
    explicit ListProxy(QObject *parent = nullptr);
    ~ListProxy() override;

    using AbstractListProxy::add;
    using AbstractListProxy::resetData;

    // Role 0 hands QML the object itself, not the shared pointer.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Removes the first row holding the object; logs the attempt and a miss.
    bool remove(QObject *itemToRemove) override;

    // Empties the list in one model reset.
    virtual void resetData();
    virtual bool remove(QSharedPointer<QObject> itemToRemove);

    // The first item holding the object, its row written through row when given; a null
    // pointer and row -1 when the object is not in the list. Linear search.
    QSharedPointer<QObject> get(QObject *itemToGet, int *row = nullptr) const;

    // Replaces the whole list in one model reset; a null item stays a null row.
    template <class T>
    void resetData(const QList<QSharedPointer<T>> &items) {
        beginResetModel();
        m_list.clear();
        for (const auto &item : items)
            m_list << item.template objectCast<QObject>();
        endResetModel();
    }

    // Appends in one insertion, then refreshes the former last row along with the new ones.
    template <class T>
    void add(const QList<QSharedPointer<T>> &items) {
        if (items.isEmpty()) return;
        const int count = int(m_list.size());
        const int last = count + int(items.size()) - 1;
        beginInsertRows(QModelIndex(), rowCount(), last);
        for (const auto &item : items)
            m_list << item.template objectCast<QObject>();
        endInsertRows();
        emit dataChanged(index(std::max(count - 1, 0), 0), index(last, 0));
    }

    // Puts newItem in the first row holding oldItem's object; logs a miss and changes nothing.
    template <class T>
    void replace(QSharedPointer<T> oldItem, QSharedPointer<T> newItem) {
        const char *className =
            oldItem ? oldItem->metaObject()->className() : T::staticMetaObject.className();
        qInfo().nospace() << "Replacing " << className << " : " << oldItem << " by " << newItem;
        for (int row = 0; row < m_list.size(); ++row) {
            if (m_list[row].get() == oldItem.get()) {
                m_list[row] = newItem;
                emit dataChanged(index(row, 0), index(row, 0));
                return;
            }
        }
        qWarning().nospace() << "Unable to replace " << className << " : " << oldItem
                             << " not found in list";
    }

    // Every item cast to T, in order; an item of another class gives a null entry in its row.
    template <class T>
    QList<QSharedPointer<T>> getSharedList() const {
        QList<QSharedPointer<T>> result;
        result.reserve(m_list.size());
        for (const auto &item : m_list)
            result << item.template objectCast<T>();
        return result;
    }

signals:
    void isUpdatingChanged();

protected:
    // Set by the lists that reload in several steps while a reload runs; never read here.
    bool m_isUpdating = false;
};
