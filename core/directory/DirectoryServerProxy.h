// The sorted view shared by the address-book server proxies, over a list of its own; GUI thread.
#pragma once

#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

// ListT is the proxy's list (a DirectoryServerList), CoreT its row's settings object; the rows
// are sorted by the text key gives, case sensitive.
template <class ListT, class CoreT>
class DirectoryServerProxy : public LimitProxy, public AbstractObject {
public:
    using SortKey = QString (CoreT::*)() const;

    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(ListT *list, SortKey key) : SortFilterProxy(list, Qt::AscendingOrder), m_list(list), m_key(key) {}
        bool filterAcceptsRow(int, const QModelIndex &) const override { return true; }
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override {
            const auto rows = m_list->template getSharedList<CoreT>();
            const auto a = left.row() < rows.size() ? rows[left.row()] : nullptr;
            const auto b = right.row() < rows.size() ? rows[right.row()] : nullptr;
            return a && b && ((*a).*m_key)().compare(((*b).*m_key)(), Qt::CaseSensitive) < 0;
        }

    private:
        ListT *m_list;
        SortKey m_key;
    };

    DirectoryServerProxy(SortKey key, QObject *parent) : LimitProxy(parent), m_list(ListT::create()) {
        m_sorted = new SortFilterList(m_list.data(), key);
        setSourceModels(m_sorted);
    }
    ~DirectoryServerProxy() override { setSourceModel(nullptr); }

protected:
    // Takes the shown rows out of the list (not out of the SDK core) and gives their objects.
    QList<QSharedPointer<CoreT>> takeShownRows() {
        const int shown = rowCount();
        QList<QSharedPointer<CoreT>> cores(shown);
        const auto rows = m_list->template getSharedList<CoreT>();
        for (int row = shown - 1; row >= 0; --row) {
            const QModelIndex source = m_sorted->mapToSource(m_sorted->index(row, 0));
            cores[row] = source.row() < rows.size() ? rows[source.row()] : nullptr;
        }
        cores.removeAll(nullptr);
        for (const auto &core : cores)
            m_list->ListProxy::remove(core.template objectCast<QObject>());
        return cores;
    }

    QSharedPointer<ListT> m_list;
    SortFilterList *m_sorted = nullptr;
};
