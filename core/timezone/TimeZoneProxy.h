// The QML model of every time zone, with the row of a given zone or of the system's; GUI thread.
#pragma once

#include "core/timezone/TimeZoneList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"

#include <QSharedPointer>

// Creatable from QML; each proxy builds its own list. Every row is shown.
class TimeZoneProxy : public LimitProxy {
    Q_OBJECT
    Q_PROPERTY(int defaultIndex READ getDefaultIndex CONSTANT)

public:
    // Every row passes, in the list's order (the list is sorted when it is built).
    class SortFilterList : public SortFilterProxy {
    public:
        explicit SortFilterList(QAbstractItemModel *list);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit TimeZoneProxy(QObject *parent = nullptr);
    ~TimeZoneProxy() override;

    // The row of the model's zone (of the system's zone for null); -1 while the list is empty.
    Q_INVOKABLE int getIndex(TimeZoneModel *model = nullptr) const;
    int getDefaultIndex() const { return getIndex(); }

private:
    QSharedPointer<TimeZoneList> m_list;
    SortFilterList *m_stage = nullptr;
};
