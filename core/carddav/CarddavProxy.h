// The CardDAV address books sorted by display name for a settings list view; GUI thread.
#pragma once

#include "core/carddav/CarddavList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

// Each proxy has a list of its own. removeEntriesWithFilter() takes the shown rows out of the
// list and removes their address books from the SDK core.
class CarddavProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order) : SortFilterProxy(list, order) {}
        bool filterAcceptsRow(int, const QModelIndex &) const override { return true; }
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit CarddavProxy(QObject *parent = nullptr);
    ~CarddavProxy() override;

    Q_INVOKABLE void removeAllEntries();
    Q_INVOKABLE void removeEntriesWithFilter();
    Q_INVOKABLE void updateView();

private:
    QSharedPointer<CarddavList> m_list;
    SortFilterList *m_sorted = nullptr;
};
