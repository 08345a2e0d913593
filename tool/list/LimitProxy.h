// Paged view over a SortFilterProxy: shows its first rows and grows by steps; GUI thread.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <QVariantList>

class SortFilterProxy;

class LimitProxy : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ getCount NOTIFY countChanged)
    Q_PROPERTY(int initialDisplayItems READ getInitialDisplayItems WRITE setInitialDisplayItems
                   NOTIFY initialDisplayItemsChanged)
    Q_PROPERTY(int maxDisplayItems READ getMaxDisplayItems WRITE setMaxDisplayItems NOTIFY
                   maxDisplayItemsChanged)
    Q_PROPERTY(int displayItemsStep READ getDisplayItemsStep WRITE setDisplayItemsStep NOTIFY
                   displayItemsStepChanged)
    Q_PROPERTY(bool haveMore READ getHaveMore NOTIFY haveMoreChanged)
    Q_PROPERTY(QString filterText READ getFilterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(int filterType READ getFilterType WRITE setFilterType NOTIFY filterTypeChanged)

public:
    explicit LimitProxy(QObject *parent = nullptr);
    ~LimitProxy() override;

    // Filters every row again.
    virtual void invalidateFilter();
    // Raises the limit by one step, up to the source's row count.
    Q_INVOKABLE virtual void displayMore();
    // The number of rows shown.
    virtual int getCount() const;
    // Filter type and text live in the SortFilterProxy source; without one the type reads 0,
    // the text empty, and writes are dropped.
    virtual int getFilterType() const;
    virtual void setFilterType(int filterType);

    // Installs the view's SortFilterProxy as the source and follows its list's changes.
    void setSourceModels(SortFilterProxy *sortFilterProxy);

    // Called after rows were added to or removed from the list under the SortFilterProxy.
    void onAdded();
    void onRemoved();

    Q_INVOKABLE QVariant getAt(int index) const;
    Q_INVOKABLE QVariantList getAll() const;

    bool getHaveMore() const;
    QString getFilterText() const;
    void setFilterText(const QString &filterText);

    int getInitialDisplayItems() const;
    void setInitialDisplayItems(int initialDisplayItems);
    // -1 means no limit.
    int getMaxDisplayItems() const;
    void setMaxDisplayItems(int maxDisplayItems);
    int getDisplayItemsStep() const;
    // Ignores a step below 1.
    void setDisplayItemsStep(int displayItemsStep);

    // count when maximum is negative (no limit), else the smaller of the two.
    static int getDisplayCount(int count, int maximum);
    int getDisplayCount(int count) const;

signals:
    void countChanged();
    void initialDisplayItemsChanged();
    void maxDisplayItemsChanged();
    void displayItemsStepChanged();
    void haveMoreChanged();
    void filterTextChanged();
    void filterTypeChanged(int filterType);

protected:
    // The limit is on the source row, so the first maxDisplayItems rows in sorted order pass.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

    int m_initialDisplayItems = -1;
    int m_maxDisplayItems = -1;
    int m_displayItemsStep = 5;
    // Between the list's announcement of added or removed rows and its report of them done.
    bool m_listChanging = false;

private:
    // Takes the window anew after the sorted view took in, let go or moved rows by itself.
    void onSourceRowsShifted();
    int sourceRowCount() const;
    SortFilterProxy *sortFilterSource() const;
};
