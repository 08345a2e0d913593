// The history view's model over one conversation's EventLogList: paging, first unread row,
// marking read and the searches, with the list's answers as view rows; GUI thread.
#pragma once

#include "core/chat/ChatGui.h"
#include "core/chat/message/EventLogGui.h"
#include "core/chat/message/EventLogList.h"
#include "tool/thread/AbstractObject.h"

#include <QSortFilterProxyModel>

class ChatGui;
class EventLogGui;

// Hides and sorts nothing: a view row is the list row. displayItemsStep is the list's page
// size; maxDisplayItems grows when the view jumps to a row (loadUntil).
class EventLogProxy : public QSortFilterProxyModel, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(ChatGui *chatGui READ getChatGui WRITE setChatGui NOTIFY chatGuiChanged)
    Q_PROPERTY(int initialDisplayItems READ getInitialDisplayItems WRITE setInitialDisplayItems NOTIFY initialDisplayItemsChanged)
    Q_PROPERTY(int maxDisplayItems READ getMaxDisplayItems WRITE setMaxDisplayItems NOTIFY maxDisplayItemsChanged)
    Q_PROPERTY(int displayItemsStep READ getDisplayItemsStep WRITE setDisplayItemsStep NOTIFY displayItemsStepChanged)
    Q_PROPERTY(QString filterText READ getFilterText WRITE setFilterText NOTIFY filterTextChanged)

public:
    explicit EventLogProxy(QObject *parent = nullptr);
    ~EventLogProxy() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return QSortFilterProxyModel::rowCount(parent); }
    ChatGui *getChatGui() const;
    void setChatGui(ChatGui *chat);
    int getInitialDisplayItems() const { return m_initialDisplayItems; }
    void setInitialDisplayItems(int count);
    int getMaxDisplayItems() const { return m_maxDisplayItems; }
    void setMaxDisplayItems(int count);
    int getDisplayItemsStep() const { return m_displayItemsStep; }
    void setDisplayItemsStep(int step);
    QString getFilterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    QSharedPointer<EventLogList> getList() const { return m_list; }

    Q_INVOKABLE void displayMore();
    Q_INVOKABLE void loadUntil(int index);
    Q_INVOKABLE EventLogGui *getEventAtIndex(int index) const;
    // Read by every bubble as it is made, and again by each as rows are paged in: no handle is
    // made for them. Whether the row is a message, and the address of its sender (empty for
    // any other row and out of range).
    Q_INVOKABLE bool isMessageAt(int index) const;
    Q_INVOKABLE QString senderAddressAt(int index) const;
    Q_INVOKABLE int findFirstUnreadIndex();
    Q_INVOKABLE void markIndexAsRead(int proxyIndex);
    Q_INVOKABLE void findIndexCorrespondingToFilter(int startIndex, bool forward = true, bool isFirstResearch = true);
    Q_INVOKABLE void findChatMessageById(const QString &messageId);
    QSharedPointer<EventLogCore> getEventCoreAtIndex(int index) const;
    QSharedPointer<EventLogCore> getAt(int index) const { return getEventCoreAtIndex(index); }
    static int getDisplayCount(int rows, int max) { return max < 0 || rows < max ? rows : max; }
    int getDisplayCount(int rows) const { return getDisplayCount(rows, m_maxDisplayItems); }

signals:
    void eventInsertedByUser(int index);
    void indexWithFilterFound(int index);
    void foundMessagById(int index);
    void chatGuiChanged();
    void chatAboutToChange();
    void countChanged();
    void initialDisplayItemsChanged();
    void maxDisplayItemsChanged();
    void displayItemsStepChanged();
    void filterTextChanged();
    void modelUpdated();

private:
    int toViewRow(int listRow) const;
    int toListRow(int viewRow) const;

    QSharedPointer<EventLogList> m_list;
    int m_initialDisplayItems = -1;
    int m_maxDisplayItems = -1;
    int m_displayItemsStep = 5;
    QString m_filterText;
};
