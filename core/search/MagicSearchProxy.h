// The QML view of a contact search: a sorted, filtered and paged view of a search list that several views may share; GUI thread.
#pragma once

#include "core/friend/FriendGui.h"
#include "core/search/MagicSearchList.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"

#include <QPointer>
#include <QSharedPointer>

// A picker has one driving proxy (search text and sources, filter type 0: no rows) and one
// proxy per section that shares its list (parentProxy) and selects rows by filter type.
class MagicSearchProxy : public LimitProxy {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(QString searchText READ getSearchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int sourceFlags READ getSourceFlags WRITE setSourceFlags NOTIFY sourceFlagsChanged)
    Q_PROPERTY(int maxResults READ getMaxResults WRITE setMaxResults NOTIFY maxResultsChanged)
    Q_PROPERTY(bool showMe READ getShowMe WRITE setShowMe NOTIFY showMeChanged)
    Q_PROPERTY(TavrelEnums::MagicSearchAggregation aggregationFlag READ getAggregationFlag WRITE setAggregationFlag
                   NOTIFY aggregationFlagChanged)
    Q_PROPERTY(MagicSearchProxy *parentProxy READ getParentProxy WRITE setParentProxy NOTIFY parentProxyChanged)
    // The window that shows the rows, for the list's answers to replace them right after a frame.
    Q_PROPERTY(QQuickWindow *frameWindow READ getFrameWindow WRITE setFrameWindow NOTIFY frameWindowChanged)
    Q_PROPERTY(MagicSearchProxy *hideListProxy READ getHideListProxy WRITE setHideListProxy NOTIFY hideListProxyChanged)

public:
    enum FilteringTypes { None = 0, Favorites = 1, App = 2, Ldap = 4, CardDAV = 8, Other = 16 };
    Q_ENUM(FilteringTypes)

    // Stored and directory contacts first, then by lower-case full name, a name equal to the
    // search text first. Rows pass by the filter-type bits and the hide-list proxy.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(MagicSearchList *list, Qt::SortOrder order);
        MagicSearchProxy *m_hideListProxy = nullptr;
        // Whether a row this view shows is on its way out of the list (isLeaving).
        bool showsLeavingRow() const;

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

    private:
        // The contact of a source row, or null; asked for every comparison of a sort, so
        // without a cast of the list or of the row.
        FriendCore *contactAt(int sourceRow) const {
            return sourceModel() == m_list ? m_list->contactAt(sourceRow) : nullptr;
        }
        const MagicSearchList *m_list;
    };

    explicit MagicSearchProxy(QObject *parent = nullptr);
    ~MagicSearchProxy() override;

    QString getSearchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int getSourceFlags() const;
    void setSourceFlags(int flags);
    int getMaxResults() const;
    void setMaxResults(int maxResults);
    bool getShowMe() const;
    void setShowMe(bool showMe);
    TavrelEnums::MagicSearchAggregation getAggregationFlag() const;
    void setAggregationFlag(TavrelEnums::MagicSearchAggregation flag);
    MagicSearchProxy *getParentProxy() const { return m_parentProxy; }
    Q_INVOKABLE void setParentProxy(MagicSearchProxy *proxy);
    MagicSearchProxy *getHideListProxy() const;
    void setHideListProxy(MagicSearchProxy *proxy);
    QSharedPointer<MagicSearchList> getList() const { return m_list; }
    QQuickWindow *getFrameWindow() const { return m_list ? m_list->getFrameWindow() : nullptr; }
    void setFrameWindow(QQuickWindow *window);

    // The row in this view's sorted and filtered stage (before the display limit), or -1.
    Q_INVOKABLE int findFriendIndexByAddress(const QString &address);
    // A new handle (owned by the caller: QML) on the list's first contact with the address,
    // shown here or not; null when none.
    Q_INVOKABLE FriendGui *findFriendByAddress(const QString &address);
    // As findFriendIndexByAddress, and raises the display limit to reach the row.
    Q_INVOKABLE int loadUntil(const QString &address);
    // The contact object of a shown row, null outside the rows: to read a neighbour's fields (a
    // row's index letter looks at the row above) without a handle. A handle (getAt) is a new
    // object for the collector, and wires its contact to its model while it lives; the object
    // is the list's (C++ ownership), so QML must not keep it past the row's binding.
    Q_INVOKABLE FriendCore *getCoreAt(int index) const;

signals:
    void searchTextChanged();
    void sourceFlagsChanged(int sourceFlags);
    void aggregationFlagChanged(TavrelEnums::MagicSearchAggregation aggregationFlag);
    void maxResultsChanged(int maxResults);
    void showMeChanged(bool showMe);
    void forceUpdate();
    void localFriendCreated(int index);
    void parentProxyChanged();
    void hideListProxyChanged();
    void frameWindowChanged();
    void initialized();
    void resultsProcessed();
    // The latest answer's first rows are in while the rest is still built (a large answer).
    void firstRowsInstalled();
    // A new search was asked: the rows answer the text before until resultsProcessed.
    void searchStarted();

protected:
    // An answer's rows, also one alone between rows kept, go in without growing the page.
    bool listInsertsPartOfALargerChange() const override { return m_list && m_list->isInstalling(); }

private:
    void setList(QSharedPointer<MagicSearchList> list);
    SortFilterList *stage() const;

    QString m_searchText;
    QSharedPointer<MagicSearchList> m_list;
    QPointer<MagicSearchProxy> m_parentProxy;
};
