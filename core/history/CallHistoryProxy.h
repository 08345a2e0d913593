// The filtered, newest-first and paged view of the application's one call history that a
// history list on screen creates; GUI thread.
#pragma once

#include "model/history/RowFilter.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QPointer>
#include <QSharedPointer>

class CallHistoryList;

class CallHistoryProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(int notConnectedTodayCount READ notConnectedTodayCount NOTIFY notConnectedTodayCountChanged)
    // The shared list is being read again (see CallHistoryList::isRebuilding).
    Q_PROPERTY(bool rebuilding READ isRebuilding NOTIFY rebuildingChanged)

public:
    enum CallHistoryFiltering { All = 0, Missed = 1, NotConnected = 2 };
    Q_ENUM(CallHistoryFiltering)

    // Keeps the entries of the chosen kind whose name or address holds the search text
    // literally, in the reverse of the list's order.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(CallHistoryList *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

    private:
        // The source, whose type the rows need; it is also this view's parent.
        CallHistoryList *m_list;
        // Made once per filter type and text, not once per row.
        mutable CallHistory::RowFilter m_rowFilter;
    };

    // Shares the application's history list, made here when there is none yet.
    explicit CallHistoryProxy(QObject *parent = nullptr);
    ~CallHistoryProxy() override;

    int notConnectedTodayCount() const;
    bool isRebuilding() const;
    QSharedPointer<CallHistoryList> historyList() const { return m_historyList; }

    Q_INVOKABLE void removeAllEntries();
    // One party's history: the calls with the address the text gives (see CallHistoryList).
    Q_INVOKABLE void removeEntriesWithFilter(const QString &filter);
    // Rebuilds the shared list, announced, so that every view over it resets.
    Q_INVOKABLE void reload();

signals:
    void listAboutToBeReset();
    void notConnectedTodayCountChanged();
    void rebuildingChanged();
    void removeFailed(const QString &callId);

private:
    QSharedPointer<CallHistoryList> m_historyList;
    QPointer<SortFilterList> m_filterList;
};
