// The screen-sharing picker's view of the screens or windows: list order, every row; GUI thread.
#pragma once

#include "core/media/ScreenList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

class ScreenProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    Q_PROPERTY(ScreenList::Mode mode READ getMode WRITE setMode NOTIFY modeChanged)
    DECLARE_ABSTRACT_OBJECT

public:
    // Screens by their index (which is their list order); windows all read 0 and keep the
    // window list's order.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit ScreenProxy(QObject *parent = nullptr);
    ~ScreenProxy() override;

    ScreenList::Mode getMode() const;
    void setMode(ScreenList::Mode mode);
    Q_INVOKABLE void update();

signals:
    void modeChanged();

private:
    ScreenList *list() const;
};
