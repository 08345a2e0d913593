// A filtered and paged view of the application's call history for one list on screen; GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

class CallHistoryList;

// PLACEHOLDER of the call-history subsystem's proxy, over CallHistoryList. A row passes when
// its kind matches filterType and, unless filterText is empty or "*", its display name or
// stored address contains the text in any letter case. At most maxDisplayItems rows show;
// displayMore() raises the limit by a step. Every change of the rows is one model reset.
class CallHistoryProxy : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(int filterType READ filterType WRITE setFilterType NOTIFY filterTypeChanged)
    Q_PROPERTY(int initialDisplayItems READ initialDisplayItems WRITE setInitialDisplayItems NOTIFY
                   initialDisplayItemsChanged)
    Q_PROPERTY(int displayItemsStep READ displayItemsStep WRITE setDisplayItemsStep NOTIFY displayItemsStepChanged)
    Q_PROPERTY(int maxDisplayItems READ maxDisplayItems WRITE setMaxDisplayItems NOTIFY maxDisplayItemsChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY countChanged)
    Q_PROPERTY(int notConnectedTodayCount READ notConnectedTodayCount NOTIFY notConnectedTodayCountChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY countChanged)

public:
    enum CallHistoryFiltering { All = 0, Missed = 1, NotConnected = 2 };
    Q_ENUM(CallHistoryFiltering)
    enum Roles { EntryRole = Qt::UserRole + 1 };

    explicit CallHistoryProxy(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    // Rows that pass the filters, shown or not.
    int matchCount() const { return int(m_matches.size()); }
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    int filterType() const { return m_filterType; }
    void setFilterType(int type);
    int initialDisplayItems() const { return m_initialDisplayItems; }
    void setInitialDisplayItems(int items);
    int displayItemsStep() const { return m_displayItemsStep; }
    void setDisplayItemsStep(int step);
    int maxDisplayItems() const { return m_maxDisplayItems; }
    void setMaxDisplayItems(int items);
    int notConnectedTodayCount() const;
    bool loaded() const;

    Q_INVOKABLE void displayMore();
    // The entry of a shown row, a new CallHistoryGui owned by QML; null out of range.
    Q_INVOKABLE QObject *getAt(int index) const;
    Q_INVOKABLE void reload();
    Q_INVOKABLE void removeAllEntries();
    // Removes the entries of exactly this stored address; an empty address removes nothing.
    Q_INVOKABLE void removeEntriesOfAddress(const QString &address);

signals:
    void countChanged();
    void filterTextChanged();
    void filterTypeChanged();
    void initialDisplayItemsChanged();
    void displayItemsStepChanged();
    void maxDisplayItemsChanged();
    void notConnectedTodayCountChanged();
    // The list announced a full reload: the rows that show now are about to be replaced.
    void listAboutToBeReset();

private:
    void refilter();
    int shownCount() const;

    QPointer<CallHistoryList> m_list;
    QVector<int> m_matches;
    QString m_filterText;
    int m_filterType = All;
    int m_initialDisplayItems = 20;
    int m_displayItemsStep = 30;
    int m_maxDisplayItems = 20;
};
