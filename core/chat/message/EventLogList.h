// One conversation's history for the UI, newest first, read page by page from the SDK and kept
// in step with the events that arrive, change and go while it is shown; GUI thread.
#pragma once

#include "core/chat/message/EventLogCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QSharedPointer>
#include <QString>
#include <list>
#include <memory>

namespace tavrel {
class EventLog;
}
class ChatCore;
class ChatGui;
class ChatModel;
class CoreModel;
class EventLogGui;

// Rows are EventLogCore objects: message events, and room events that are handled. Every SDK
// read and every EventLogCore is made in the SDK thread; the GUI thread only installs finished
// rows (one reset for a reload, one insertion for a page or a loaded range).
//
// Paging follows the history index the list has consumed, not its row count: room events left
// out and events that arrived meanwhile would otherwise make a page start among events already
// shown. Pages and ranges skip events already shown (by SDK object). Log lines carry row
// indexes, never message or search texts. Held through a QSharedPointer whose deleter is
// deleteLater.
class EventLogList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<EventLogList> create();
    explicit EventLogList(QObject *parent = nullptr);
    ~EventLogList() override;
    void setSelf(const QSharedPointer<EventLogList> &self);

    void setChatGui(ChatGui *chat);
    void setChatCore(const QSharedPointer<ChatCore> &chat);
    // A new handle on the conversation, null when none.
    ChatGui *getChat() const;
    QSharedPointer<ChatCore> getChatCore() const { return m_chat; }
    int getDisplayItemsStep() const { return m_pageSize; }
    void setDisplayItemsStep(int pageSize);
    bool isUpdating() const { return m_isUpdating; }

    // The next older page.
    void displayMore();
    // The row of the oldest unread message among the rows; -1 when none.
    int findFirstUnreadIndex() const;
    // Answers with foundMessagById: the row, after loading up to it when it is not shown yet.
    void findChatMessageById(const QString &id);
    // Answers with messageWithFilterFound: the row of the hit, or -1 (nothing, or the same hit
    // as the previous search).
    void findChatMessageWithFilter(const QString &text, int startRow, bool forward, bool isFirstResearch);

    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void connectItem(const QSharedPointer<EventLogCore> &event);
    void disconnectItem(const QSharedPointer<EventLogCore> &event);

signals:
    void lUpdate();
    void modelUpdated();
    void eventInsertedByUser(int row);
    void messageWithFilterFound(int row);
    void foundMessagById(int row);
    void chatGuiChanged();
    void displayItemsStepChanged();
    void messagesLoadedUpTo(std::shared_ptr<tavrel::EventLog> target);

private:
    using Events = QList<QSharedPointer<EventLogCore>>;
    using SdkEvents = std::list<std::shared_ptr<const tavrel::EventLog>>;
    // What a loading step sends back: the new rows and the history index consumed with them.
    struct Page {
        Events events;
        // History events newly consumed, and the oldest of them (null when none).
        int consumed = 0;
        std::shared_ptr<tavrel::EventLog> oldest;
    };

    void reload();
    void waitForUpdate(std::function<void()> then);
    void setUpdating(bool updating);
    void insertEvents(const Events &events);
    void rebuildEdited(const QSharedPointer<EventLogCore> &event);
    // SDK thread: the history from `to` (exclusive) back to the target and three older ones,
    // newest first, without the events already shown.
    Page loadUpTo(const std::shared_ptr<tavrel::EventLog> &target, const std::shared_ptr<tavrel::EventLog> &oldest,
                  const SdkEvents &shown) const;
    void appendPage(const Page &page);
    void loadPage();
    // SDK thread: the events kept of a range (oldest first), newest first, without those shown.
    static Events keep(const std::list<std::shared_ptr<tavrel::EventLog>> &range, const std::shared_ptr<tavrel::ChatRoom> &room,
                       const SdkEvents &shown);
    // SDK thread: an event kept in the rows (a message, or a handled room event), else null.
    static QSharedPointer<EventLogCore> buildKept(const std::shared_ptr<tavrel::EventLog> &event,
                                                  const std::shared_ptr<tavrel::ChatRoom> &room);
    SdkEvents shownEvents() const;
    std::shared_ptr<tavrel::EventLog> oldestShownEvent() const;
    int rowOfSdkEvent(const std::shared_ptr<const tavrel::EventLog> &event) const;
    std::shared_ptr<ChatModel> chatModel() const;

    QSharedPointer<ChatCore> m_chat;
    QSharedPointer<SafeConnection<EventLogList, CoreModel>> m_link;
    int m_pageSize = 0;
    // How far back the rows reach: the oldest history event consumed (shown or left out), and
    // how many history events, counted from the newest, that is (used when the event is gone).
    std::shared_ptr<tavrel::EventLog> m_oldestConsumed;
    int m_consumed = 0;
    static constexpr int kLeadIn = 3;
    static constexpr int kNearFilter = 18; // chat messages and room events other than devices
    std::shared_ptr<const tavrel::EventLog> m_lastFilterResult;
    mutable HandedOutHandles<EventLogGui> m_handles;
};
