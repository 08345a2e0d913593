// Sorted and filtered view of a list, filtered by a type and a text that subclasses interpret;
// GUI thread.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

class SortFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ getCount NOTIFY countChanged)
    Q_PROPERTY(int filterType READ getFilterType WRITE setFilterType NOTIFY filterTypeChanged)
    Q_PROPERTY(QString filterText READ getFilterText WRITE setFilterText NOTIFY filterTextChanged)

public:
    // No parent, no source, no connections.
    SortFilterProxy();
    // The list becomes both the parent and the source, so this view dies with the list.
    explicit SortFilterProxy(QAbstractItemModel *list);
    SortFilterProxy(QAbstractItemModel *list, Qt::SortOrder order);
    ~SortFilterProxy() override;

    // Drops this view's connections to the old source before switching.
    void setSourceModel(QAbstractItemModel *sourceModel) override;

    // Schedules the source for deletion and clears it; nothing without a source.
    virtual void deleteSourceModel();
    virtual int getCount() const;
    virtual int getFilterType() const;
    virtual void setFilterType(int filterType);

    QString getFilterText() const;
    void setFilterText(const QString &filterText);
    // Filters every row again.
    void invalidateFilter();

    // The source's role-0 data of the view row; invalid outside the view or without a source.
    Q_INVOKABLE QVariant getAt(int index) const;
    Q_INVOKABLE void setSortOrder(Qt::SortOrder order);
    // Removes count view rows from index; the source list removes the mapped rows.
    Q_INVOKABLE void remove(int index, int count = 1);

signals:
    void countChanged();
    void filterTypeChanged(int filterType);
    void filterTextChanged();

protected:
    int m_filterType = 0;
    QString m_filterText;
    // A new search resets the rows instead of adding and removing them range by range: for a
    // view whose rows read their neighbours, which a list view lets drift from their places
    // when a search brings many rows back at once in front of the ones it shows.
    bool m_resetsOnNewSearch = false;
};
