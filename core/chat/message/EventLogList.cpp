/*
 * Fills one conversation's rows by hopping between two threads: a GUI-thread method copies what it
 * needs from the rows, posts a read through m_link to the SDK thread, and gets back a Page that
 * finish or appendPage installs. m_list, m_consumed and m_oldestConsumed move together, so that
 * the next page starts where the last read ended. Reloads are serialised by m_isUpdating, while
 * searches load the gap up to their hit. A list has to come from create(), since setSelf makes
 * m_link and starts the first reload.
 */
#include "EventLogList.h"

#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/EventLogGui.h"
#include "model/chat/ChatMessageModel.h"
#include "model/chat/ChatModel.h"
#include "model/chat/EventLogModel.h"
#include "model/core/CoreModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/EventLog.h"

#include <QJSEngine>
#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(EventLogList)

QSharedPointer<EventLogList> EventLogList::create() {
    // deleteLater runs the destructor in the thread the list lives in, which its main-thread check
    // needs even when the last reference is dropped in the SDK thread.
    QSharedPointer<EventLogList> list(new EventLogList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread())
        list->moveToThread(gui);
    list->setSelf(list);
    return list;
}

EventLogList::EventLogList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

EventLogList::~EventLogList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

// Needs the owning pointer, so it cannot be part of the constructor. The direct connection makes
// the closing lUpdate run reload before this returns; with no conversation set, that installs an
// empty list.
void EventLogList::setSelf(const QSharedPointer<EventLogList> &self) {
    m_link = SafeConnection<EventLogList, CoreModel>::create(self, CoreModel::getInstance());
    connect(this, &EventLogList::lUpdate, this, &EventLogList::reload, Qt::DirectConnection);
    emit lUpdate();
}

std::shared_ptr<ChatModel> EventLogList::chatModel() const {
    return m_chat ? m_chat->getModel() : nullptr;
}

void EventLogList::setChatGui(ChatGui *chat) {
    setChatCore(chat ? chat->getSharedCore() : nullptr);
}

// The old core loses its two connections before m_chat is overwritten, or its events would still
// be inserted among the new rows. lUpdate then loads the new conversation, or empties the list for
// null.
void EventLogList::setChatCore(const QSharedPointer<ChatCore> &chat) {
    if (m_chat == chat)
        return;
    if (m_chat) {
        disconnect(m_chat.data(), &ChatCore::eventsInserted, this, nullptr);
        disconnect(m_chat.data(), &ChatCore::eventListCleared, this, nullptr);
    }
    m_chat = chat;
    if (m_chat) {
        // The paging position goes back to the start with the rows: a count left at 40 would make
        // a page read by index skip the 40 newest events.
        connect(m_chat.data(), &ChatCore::eventListCleared, this, [this]() {
            resetData();
            m_consumed = 0;
            m_oldestConsumed.reset();
        });
        connect(m_chat.data(), &ChatCore::eventsInserted, this, &EventLogList::insertEvents);
    }
    emit lUpdate();
    emit chatGuiChanged();
}

ChatGui *EventLogList::getChat() const {
    return m_chat ? new ChatGui(m_chat) : nullptr;
}

void EventLogList::setDisplayItemsStep(int pageSize) {
    if (m_pageSize == pageSize)
        return;
    m_pageSize = pageSize;
    emit displayItemsStepChanged();
}

void EventLogList::setUpdating(bool updating) {
    if (m_isUpdating == updating)
        return;
    m_isUpdating = updating;
    emit isUpdatingChanged();
}

void EventLogList::waitForUpdate(std::function<void()> then) {
    // The first waiter to see the flag clear runs and drops the others: one follow-up per reload.
    connect(this, &ListProxy::isUpdatingChanged, this, [this, then]() {
        if (m_isUpdating)
            return;
        // A nullptr slot removes every connection of this signal to the list, this lambda
        // included. It must come before then(), which may start a reload and so gather new
        // waiters.
        disconnect(this, &ListProxy::isUpdatingChanged, this, nullptr);
        then();
    });
}

// --- Loading (SDK thread steps)

QSharedPointer<EventLogCore> EventLogList::buildKept(const std::shared_ptr<tavrel::EventLog> &event,
                                                     const std::shared_ptr<tavrel::ChatRoom> &room) {
    if (!event)
        return nullptr;
    auto core = EventLogCore::create(event, room);
    // Reads as (message or handled) ? core : null, since || binds tighter than ?:.
    return core->getChatMessageCore() || core->isHandled() ? core : nullptr;
}

// Prepending turns the range around: events 1, 2, 3 come out as 3, 2, 1. Those skipped here still
// count as consumed, because callers count the range and not the result.
EventLogList::Events EventLogList::keep(const std::list<std::shared_ptr<tavrel::EventLog>> &range,
                                        const std::shared_ptr<tavrel::ChatRoom> &room, const SdkEvents &shown) {
    Events kept;
    for (const auto &event : range) {
        if (std::find(shown.begin(), shown.end(), event) != shown.end())
            continue;
        if (const auto core = buildKept(event, room))
            kept.prepend(core);
    }
    return kept;
}

// Taken in the GUI thread and handed to the SDK step by value. It can be out of date when the page
// returns, which is why appendPage filters once more.
EventLogList::SdkEvents EventLogList::shownEvents() const {
    SdkEvents shown;
    for (const auto &event : getSharedList<EventLogCore>())
        if (event && event->getModel())
            shown.push_back(event->getModel()->getEventLog());
    return shown;
}

// May be newer than m_oldestConsumed, when the events read beyond the last row were left out. Null
// when there are no rows.
std::shared_ptr<tavrel::EventLog> EventLogList::oldestShownEvent() const {
    const auto rows = getSharedList<EventLogCore>();
    if (rows.isEmpty() || !rows.last() || !rows.last()->getModel())
        return nullptr;
    return std::const_pointer_cast<tavrel::EventLog>(rows.last()->getModel()->getEventLog());
}

int EventLogList::rowOfSdkEvent(const std::shared_ptr<const tavrel::EventLog> &event) const {
    const auto rows = getSharedList<EventLogCore>();
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row] && rows[row]->getModel() && rows[row]->getModel()->getEventLog() == event)
            return row;
    return -1;
}

// Replaces all rows by the newest page: raise the flag and disconnect here, read in the SDK
// thread, install in finish. A call during a reload goes through waitForUpdate, and reads the
// conversation set by the time it runs.
void EventLogList::reload() {
    Thread::mustBeInMainThread(getClassName());
    if (m_isUpdating) {
        waitForUpdate([this]() { emit lUpdate(); });
        return;
    }
    setUpdating(true);
    for (const auto &event : getSharedList<EventLogCore>())
        disconnectItem(event);
    const auto model = chatModel();
    auto finish = [this](const Page &page) {
        beginResetModel();
        m_list.clear();
        for (const auto &event : page.events) {
            connectItem(event);
            m_list << event.objectCast<QObject>();
        }
        endResetModel();
        // Both are set before the flag clears: setUpdating(false) may at once run a waiting
        // displayMore, which starts from these values.
        m_consumed = page.consumed;
        m_oldestConsumed = page.oldest;
        setUpdating(false);
        emit modelUpdated();
    };
    if (!model) {
        finish({});
        return;
    }
    auto link = m_link;
    const int pageSize = m_pageSize;
    const bool posted = link && link->invokeToModel([this, link, model, pageSize, finish]() {
        Thread::mustBeInTavrelThread(getClassName());
        const auto range = model->getHistoryRange(0, pageSize);
        Page page;
        page.events = keep(range, model->getMonitor(), {});
        // If 20 events are read and 3 of them left out, 17 rows are shown but 20 are consumed.
        page.consumed = int(range.size());
        page.oldest = range.empty() ? nullptr : range.front();
        link->invokeToCore([page, finish]() { finish(page); });
    });
    // A reload that cannot be posted would leave the list updating and every later ask waiting.
    if (!posted)
        setUpdating(false);
}

void EventLogList::displayMore() {
    Thread::mustBeInMainThread(getClassName());
    if (m_isUpdating) {
        waitForUpdate([this]() { loadPage(); });
        return;
    }
    loadPage();
}

// Position, anchor and shown events are copied now because the SDK step runs later, when the
// members may have changed. Unlike reload, this does not raise the updating flag.
void EventLogList::loadPage() {
    const auto model = chatModel();
    if (!model || !m_link)
        return;
    auto link = m_link;
    const int from = m_consumed;
    const int pageSize = m_pageSize;
    const auto anchor = m_oldestConsumed;
    const auto shown = shownEvents();
    link->invokeToModel([this, link, model, from, pageSize, anchor, shown]() {
        Thread::mustBeInTavrelThread(getClassName());
        std::list<std::shared_ptr<tavrel::EventLog>> range;
        // From the oldest event consumed when it is still there, else by history index.
        auto near = anchor ? model->getHistoryRangeNear(pageSize, 0, anchor, 0) : decltype(range)();
        // The anchor closes its own range and is already consumed, so it is dropped; if it stood
        // alone, there is nothing older and no page is sent. Otherwise the index decides: from 40,
        // with a step of 20 and 50 events, 40 to 50 is read; from 50, nothing.
        if (!near.empty() && near.back() == anchor) {
            near.pop_back();
            range = std::move(near);
        } else {
            const int end = std::min(from + pageSize, model->getHistorySizeEvents());
            if (end > from)
                range = model->getHistoryRange(from, end);
        }
        if (range.empty())
            return;
        Page page;
        page.events = keep(range, model->getMonitor(), shown);
        page.consumed = int(range.size());
        page.oldest = range.front();
        link->invokeToCore([this, page]() { appendPage(page); });
    });
}

// The whole count is added even when rows are filtered out: with 40 consumed, a page of 20 events
// that gives 12 new rows leads to 60.
void EventLogList::appendPage(const Page &page) {
    // Rows that arrived meanwhile (a search's range) are not shown twice.
    const auto shown = shownEvents();
    Events fresh;
    for (const auto &event : page.events)
        if (std::find(shown.begin(), shown.end(), event->getModel()->getEventLog()) == shown.end())
            fresh << event;
    for (auto it = fresh.crbegin(); it != fresh.crend(); ++it)
        connectItem(*it);
    add(fresh);
    m_consumed += page.consumed;
    if (page.oldest)
        m_oldestConsumed = page.oldest;
}

// --- Upkeep while shown

void EventLogList::insertEvents(const Events &events) {
    const auto snapshot = getSharedList<EventLogCore>();
    const auto shown = shownEvents();
    for (const auto &event : events) {
        if (!event)
            continue;
        qInfo().noquote() << log().arg(u"Try to insert event"_s);
        // The same entry may come as another object (a page read it first): shown once.
        const auto sdkEvent = event->getModel() ? event->getModel()->getEventLog() : nullptr;
        if (snapshot.contains(event) || (sdkEvent && std::find(shown.begin(), shown.end(), sdkEvent) != shown.end())) {
            qInfo().noquote() << log().arg(u"Event already in list, return"_s);
            continue;
        }
        qInfo().noquote() << log().arg(u"Not found in current list, insert"_s);
        connectItem(event);
        // Each event goes in at row 0, so a batch has to come oldest first: 1, 2, 3 ends up as 3,
        // 2, 1.
        beginInsertRows(QModelIndex(), 0, 0);
        m_list.prepend(event.objectCast<QObject>());
        endInsertRows();
        // The newcomer pushes older events back by one history index, so 40 consumed becomes 41.
        ++m_consumed;
        if (const auto message = event->getChatMessageCore(); message && !message->isRemoteMessage()) {
            int row = -1;
            get(event.data(), &row);
            emit eventInsertedByUser(row);
        }
    }
}

// Call it once for each row object: Qt cannot recognise the lambdas as duplicates, so a second
// call would make each change act twice. Entries without a message have nothing to follow.
void EventLogList::connectItem(const QSharedPointer<EventLogCore> &event) {
    const auto message = event ? event->getChatMessageCore() : nullptr;
    if (!message)
        return;
    connect(message.data(), &ChatMessageCore::isReadChanged, this, [this]() {
        if (m_chat)
            emit m_chat->lUpdateUnreadCount();
    });
    connect(message.data(), &ChatMessageCore::isRetractedChanged, this, [this]() {
        if (m_chat)
            emit m_chat->lUpdateUnreadCount();
    });
    // Weak, so that the connections do not keep the entry alive once its row is gone.
    QPointer<EventLogCore> weak(event.data());
    connect(message.data(), &ChatMessageCore::deleted, this, [this, weak]() {
        if (m_chat)
            emit m_chat->lUpdateLastMessage();
        if (!weak)
            return;
        // The history is one event shorter, so 40 consumed becomes 39. The count moves only if a
        // row was removed, and stops at 0.
        if (const auto row = get(weak.data()); row && remove(row))
            m_consumed = std::max(0, m_consumed - 1);
    });
    connect(message.data(), &ChatMessageCore::edited, this, [this, weak]() {
        if (weak)
            if (const auto row = get(weak.data()))
                rebuildEdited(row.objectCast<EventLogCore>());
    });
}

// The nullptr slot matches the lambdas too, because connectItem gave the list as their context
// object. A signal connected there has to be listed here.
void EventLogList::disconnectItem(const QSharedPointer<EventLogCore> &event) {
    const auto message = event ? event->getChatMessageCore() : nullptr;
    if (!message)
        return;
    disconnect(message.data(), &ChatMessageCore::isReadChanged, this, nullptr);
    disconnect(message.data(), &ChatMessageCore::isRetractedChanged, this, nullptr);
    disconnect(message.data(), &ChatMessageCore::deleted, this, nullptr);
    disconnect(message.data(), &ChatMessageCore::edited, this, nullptr);
}

// Builds a new core for the same SDK event in the SDK thread, then puts it in for the old one, so
// the paging count stays as it is. The captured pointers keep the old entry and its model alive
// during the trip.
void EventLogList::rebuildEdited(const QSharedPointer<EventLogCore> &event) {
    const auto model = chatModel();
    const auto eventModel = event ? event->getModel() : nullptr;
    if (!model || !eventModel || !m_link)
        return;
    auto link = m_link;
    link->invokeToModel([this, link, model, eventModel, event]() {
        const auto sdkEvent = eventModel->getEventLog();
        const auto rebuilt = EventLogCore::create(sdkEvent, model->getMonitor());
        const auto message = sdkEvent ? sdkEvent->getChatMessage() : nullptr;
        // Worked out here, where SDK objects are read; the result is used in the GUI thread, where
        // m_chat may be null by then.
        const bool isLast = message && message == model->getLastChatMessage();
        link->invokeToCore([this, event, rebuilt, isLast]() {
            connectItem(rebuilt);
            replace(event, rebuilt);
            if (isLast && m_chat)
                m_chat->setLastMessage(rebuilt->getChatMessageCore());
        });
    });
}

// --- Look-ups

int EventLogList::findFirstUnreadIndex() const {
    // Goes from the last row up because rows run newest first: with rows 2 and 5 unread, the
    // answer is 5. Only loaded rows are looked at.
    const auto rows = getSharedList<EventLogCore>();
    for (int row = int(rows.size()) - 1; row >= 0; --row)
        if (const auto message = rows[row] ? rows[row]->getChatMessageCore() : nullptr; message && !message->isRead())
            return row;
    return -1;
}

EventLogList::Page EventLogList::loadUpTo(const std::shared_ptr<tavrel::EventLog> &target, const std::shared_ptr<tavrel::EventLog> &oldest,
                                          const SdkEvents &shown) const {
    Thread::mustBeInTavrelThread(getClassName());
    const auto model = chatModel();
    Page page;
    if (!model)
        return page;
    const auto room = model->getMonitor();
    const auto near = model->getHistoryRangeNear(kLeadIn, 0, target, kNearFilter);
    const auto between = model->getHistoryRangeBetween(target, oldest, kNearFilter);
    // between is the newer stretch and near the older one, so between goes first to keep the rows
    // newest first.
    page.events = keep(between, room, shown) + keep(near, room, shown);
    page.consumed = int(near.size() + between.size());
    page.oldest = near.empty() ? target : near.front();
    return page;
}

void EventLogList::findChatMessageById(const QString &id) {
    Thread::mustBeInMainThread(getClassName());
    qInfo().noquote() << log().arg(u"Try to find message by id"_s);
    // A match among the rows is answered before this returns. Otherwise the answer comes later,
    // after a scan of the history in the SDK thread.
    const auto rows = getSharedList<EventLogCore>();
    for (int row = 0; row < rows.size(); ++row)
        if (const auto message = rows[row] ? rows[row]->getChatMessageCore() : nullptr; message && message->getMessageId() == id) {
            emit foundMessagById(row);
            return;
        }
    qInfo().noquote() << log().arg(u"Not found in displayed messages, search in entire history"_s);
    const auto model = chatModel();
    if (!model || !m_link)
        return;
    auto link = m_link;
    const auto oldest = oldestShownEvent();
    const auto shown = shownEvents();
    link->invokeToModel([this, link, model, id, oldest, shown]() {
        std::shared_ptr<tavrel::EventLog> target;
        for (const auto &event : model->getHistory())
            if (const auto message = event ? event->getChatMessage() : nullptr;
                message && Utils::coreStringToAppString(message->getMessageId()) == id) {
                target = event;
                break;
            }
        if (!target) {
            qInfo().noquote() << log().arg(u"Not found in entire history, event must have been deleted"_s);
            link->invokeToCore([this]() { emit foundMessagById(-1); });
            return;
        }
        qInfo().noquote() << log().arg(u"Found in entire history, load messages up to it"_s);
        const Page page = loadUpTo(target, oldest, shown);
        link->invokeToCore([this, page, target]() {
            // The target has a row only once the page is installed, so the look-up and both
            // signals come after it.
            appendPage(page);
            const int row = rowOfSdkEvent(target);
            qInfo().noquote() << log().arg(u"Index corresponding to chat message id : %1"_s.arg(row));
            emit messagesLoadedUpTo(target);
            emit foundMessagById(row);
        });
    });
}

// A first search makes up to three tries: the asked direction from the start row, the opposite
// one, then the asked direction with no start. Later searches make only the first try, so they can
// end with -1 although earlier hits exist.
void EventLogList::findChatMessageWithFilter(const QString &text, int startRow, bool forward, bool isFirstResearch) {
    Thread::mustBeInMainThread(getClassName());
    const auto model = chatModel();
    if (!m_chat || !model || !m_link)
        return;
    // Lets a new search land on the previous hit without being taken for a repeat.
    if (isFirstResearch)
        m_lastFilterResult.reset();
    const auto rows = getSharedList<EventLogCore>();
    std::shared_ptr<const tavrel::EventLog> start;
    if (startRow >= 0 && startRow < rows.size() && rows[startRow] && rows[startRow]->getModel())
        start = rows[startRow]->getModel()->getEventLog();
    // The searched text is the user's and the hits are messages: neither goes to the log.
    qInfo().noquote() << log().arg(u"searching event starting from index %1 forward = %2"_s.arg(startRow).arg(forward ? u"true"_s : u"false"_s));
    auto link = m_link;
    const auto oldest = oldestShownEvent();
    const auto shown = shownEvents();
    link->invokeToModel([this, link, model, text, start, forward, isFirstResearch, oldest, shown]() {
        auto hit = model->searchMessageByText(text, start, forward);
        if (!hit && isFirstResearch) {
            qInfo().noquote() << log().arg(u"not found, search backward"_s);
            hit = model->searchMessageByText(text, start, !forward);
            if (!hit) {
                qInfo().noquote() << log().arg(u"not found, search in entire history"_s);
                hit = model->searchMessageByText(text, nullptr, forward);
            }
        }
        if (!hit) {
            qInfo().noquote() << log().arg(u"event not found at all in history"_s);
            link->invokeToCore([this]() { emit messageWithFilterFound(-1); });
            return;
        }
        qInfo().noquote() << log().arg(u"event with filter found"_s);
        // Whether the hit is shown is decided in the GUI thread; the range is read here in case.
        const Page page = loadUpTo(hit, oldest, shown);
        link->invokeToCore([this, hit, page]() {
            if (rowOfSdkEvent(hit) < 0)
                appendPage(page);
            const int row = rowOfSdkEvent(hit);
            // If the last hit was row 7 and the search returns it again, the answer is -1. A hit
            // is remembered only when it has a row.
            const bool repeated = m_lastFilterResult && m_lastFilterResult == hit;
            if (row >= 0)
                m_lastFilterResult = hit;
            emit messageWithFilterFound(row < 0 || repeated ? -1 : row);
        });
    });
}

// --- Model

QHash<int, QByteArray> EventLogList::roleNames() const {
    return {{0, "modelData"}, {1, "eventType"}};
}

// Role 0 is also Qt::DisplayRole, the default argument, so a call without a role makes a handle
// too. Each such read builds a new EventLogGui on the row's shared core.
QVariant EventLogList::data(const QModelIndex &index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_list.size())
        return {};
    const auto event = m_list.at(row).objectCast<EventLogCore>();
    if (!event)
        return {};
    if (role == 0)
        return QVariant::fromValue(m_handles.keep(new EventLogGui(event)));
    if (role == 1) {
        // The first test that holds names the row, so a message is "chatMessage" whatever the
        // later tests would say.
        if (event->getChatMessageCore())
            return u"chatMessage"_s;
        if (event->getCallHistoryCore())
            return u"callLog"_s;
        if (event->isEphemeralRelated())
            return u"ephemeralEvent"_s;
        return u"event"_s;
    }
    return {};
}
