// List model over a QList of values with the single QML role "$modelData"; GUI thread.
#pragma once

#include "tool/list/Proxy.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QVariant>

template <typename T>
class AbstractListProxy : public Proxy {
public:
    explicit AbstractListProxy(QObject *parent = nullptr) : Proxy(parent) {}

    // Attached views see the rows go in a reset before the model itself goes, and the
    // items (strong references for object lists) are released here.
    ~AbstractListProxy() override {
        beginResetModel();
        m_list.clear();
        endResetModel();
    }

    // A flat list: the root has the items, an item has no children.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_list.size());
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override {
        if (!index.isValid() || index.row() >= m_list.size() || role != Qt::DisplayRole)
            return QVariant();
        return QVariant::fromValue(m_list[index.row()]);
    }

    // Removes count rows from row, in one notification. Refused (false, nothing emitted)
    // when the range is empty, negative or runs past the last item.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override {
        if (row < 0 || count <= 0 || qint64(row) + count > m_list.size()) return false;
        beginRemoveRows(parent, row, row + count - 1);
        for (int i = 0; i < count; ++i)
            m_list.removeAt(row);
        endRemoveRows();
        return true;
    }

    QHash<int, QByteArray> roleNames() const override {
        return {{Qt::DisplayRole, QByteArrayLiteral("$modelData")}};
    }

    void clearData() override {
        beginResetModel();
        m_list.clear();
        endResetModel();
    }

    // The item at index, or a default-constructed T outside 0..count-1.
    virtual T getAt(const int &index) {
        if (index < 0 || index >= m_list.size()) return T();
        return m_list[index];
    }

    virtual void add(const T &item) {
        const int row = rowCount();
        beginInsertRows(QModelIndex(), row, row);
        m_list << item;
        endInsertRows();
    }

    // One insertion for the whole batch, so views and count react once.
    virtual void add(const QList<T> &items) {
        if (items.isEmpty()) return;
        const qsizetype count = m_list.size();
        beginInsertRows(QModelIndex(), rowCount(), int(count + items.size() - 1));
        m_list << items;
        endInsertRows();
    }

    virtual void prepend(const T &item) {
        beginInsertRows(QModelIndex(), 0, 0);
        m_list.prepend(item);
        endInsertRows();
    }

    // The new items keep their order, in front of the old ones.
    virtual void prepend(const QList<T> &items) {
        if (items.isEmpty()) return;
        beginInsertRows(QModelIndex(), 0, int(items.size() - 1));
        m_list = items + m_list;
        endInsertRows();
    }

    virtual bool removeRow(int row, const QModelIndex &parent = QModelIndex()) {
        return removeRows(row, 1, parent);
    }

    virtual void resetData(const QList<T> &items) {
        beginResetModel();
        m_list = items;
        endResetModel();
    }

protected:
    QList<T> m_list;
};
