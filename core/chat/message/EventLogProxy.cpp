/*
 * Puts a sort and filter model between the view and an EventLogList of its own, translating row
 * numbers both ways. Requests go down with view rows turned into list rows; the list's answers
 * come back as signals whose rows are turned into view rows. Before a found row is announced,
 * loadUntil raises the display limit so that the row lies within it.
 */
#include "EventLogProxy.h"

#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/message/EventLogGui.h"
#include "tool/Utils.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(EventLogProxy)

namespace {
// translate() returns the id itself when it finds no translation, and that is the cue for the
// English text: an untranslated "info_popup_error_title" gives "Error".
QString proxyText(const char *id, const char *english) {
    const QString translated = QCoreApplication::translate("EventLogProxy", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}
} // namespace

EventLogProxy::EventLogProxy(QObject *parent) : QSortFilterProxyModel(parent), m_list(EventLogList::create()) {
    setSourceModel(m_list.data());
    connect(this, &EventLogProxy::displayItemsStepChanged, m_list.data(), [this]() { m_list->setDisplayItemsStep(m_displayItemsStep); });
    connect(m_list.data(), &EventLogList::messageWithFilterFound, this, [this](int row) {
        const int view = toViewRow(row);
        // The limit is raised before the signal, so the receiver can go to the row at once. A -1
        // is passed on without touching it.
        if (row != -1)
            loadUntil(view);
        emit indexWithFilterFound(view);
    });
    connect(m_list.data(), &EventLogList::foundMessagById, this, [this](int row) {
        if (row == -1) {
            Utils::showInformationPopup(proxyText("info_popup_error_title", "Error"),
                                        proxyText("info_popup_reply_message_not_found_error",
                                                  "Original message not found. It may have been deleted"),
                                        false);
            return;
        }
        const int view = toViewRow(row);
        loadUntil(view);
        qInfo().noquote() << log().arg(u"Found index by id, request highlight at index %1"_s.arg(view));
        emit foundMessagById(view);
    });
    connect(m_list.data(), &EventLogList::eventInsertedByUser, this, [this](int row) { emit eventInsertedByUser(toViewRow(row)); });
    connect(m_list.data(), &EventLogList::modelUpdated, this, &EventLogProxy::modelUpdated);
    connect(m_list.data(), &EventLogList::chatGuiChanged, this, &EventLogProxy::chatGuiChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &EventLogProxy::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &EventLogProxy::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &EventLogProxy::countChanged);
}

EventLogProxy::~EventLogProxy() {
    // Detaches the list while m_list still holds it; members are released only after this body.
    setSourceModel(nullptr);
}

int EventLogProxy::toViewRow(int listRow) const {
    if (listRow < 0)
        return -1;
    const auto index = mapFromSource(m_list->index(listRow, 0));
    return index.isValid() ? index.row() : -1;
}

int EventLogProxy::toListRow(int viewRow) const {
    const auto index = mapToSource(this->index(viewRow, 0));
    return index.isValid() ? index.row() : -1;
}

ChatGui *EventLogProxy::getChatGui() const {
    return m_list->getChat();
}

void EventLogProxy::setChatGui(ChatGui *chat) {
    if (!chat) {
        emit chatAboutToChange();
        m_list->setChatGui(nullptr);
        return;
    }
    // Cores are compared, not handles, because getChat makes a new handle on each call. Two
    // handles on one conversation therefore cause no reload.
    if (chat->getSharedCore() == m_list->getChatCore())
        return;
    emit chatAboutToChange();
    m_list->setChatGui(chat);
}

void EventLogProxy::setInitialDisplayItems(int count) {
    if (m_initialDisplayItems == count)
        return;
    // Stored before the calls below, since this setter and setMaxDisplayItems call each other and
    // stop on equal values. With 20 for both, setMaxDisplayItems(10) calls this with 10, which
    // calls back with 10 and returns there. The maximum thus never stays below the initial count.
    m_initialDisplayItems = count;
    if (m_initialDisplayItems >= m_maxDisplayItems)
        setMaxDisplayItems(count);
    if (m_displayItemsStep <= 0)
        setDisplayItemsStep(count);
    emit initialDisplayItemsChanged();
}

void EventLogProxy::setMaxDisplayItems(int count) {
    if (m_maxDisplayItems == count)
        return;
    // Read before the maximum changes, so that the rows are invalidated only when the displayed
    // count differs.
    const int before = getDisplayCount(m_list->rowCount());
    m_maxDisplayItems = count;
    if (m_maxDisplayItems < m_initialDisplayItems)
        setInitialDisplayItems(count);
    if (m_displayItemsStep < 1)
        setDisplayItemsStep(count);
    emit maxDisplayItemsChanged();
    if (getDisplayCount(m_list->rowCount()) != before)
        invalidate();
}

void EventLogProxy::setDisplayItemsStep(int step) {
    if (step <= 0 || step == m_displayItemsStep)
        return;
    m_displayItemsStep = step;
    emit displayItemsStepChanged();
}

void EventLogProxy::setFilterText(const QString &text) {
    if (m_filterText == text)
        return;
    m_filterText = text;
    // The text hides no row; the view re-reads them all the same.
    invalidateFilter();
    emit filterTextChanged();
}

void EventLogProxy::displayMore() {
    m_list->displayMore();
}

// With a maximum of 20 and a step of 20, index 35 raises the maximum to 55, while index 19 changes
// nothing.
void EventLogProxy::loadUntil(int index) {
    if (index >= m_maxDisplayItems)
        setMaxDisplayItems(index + m_displayItemsStep);
}

QSharedPointer<EventLogCore> EventLogProxy::getEventCoreAtIndex(int index) const {
    // A view row that does not exist maps to -1 and ends as null, which the callers below rely on.
    const int row = toListRow(index);
    if (row < 0 || row >= m_list->rowCount())
        return nullptr;
    // One row, not the whole history cast into a new list: the list asks for a row per bubble.
    return m_list->getAt(row).objectCast<EventLogCore>();
}

EventLogGui *EventLogProxy::getEventAtIndex(int index) const {
    const auto event = getEventCoreAtIndex(index);
    return event ? new EventLogGui(event) : nullptr;
}

bool EventLogProxy::isMessageAt(int index) const {
    const auto event = getEventCoreAtIndex(index);
    return event && event->getChatMessageCore();
}

QString EventLogProxy::senderAddressAt(int index) const {
    const auto event = getEventCoreAtIndex(index);
    const auto message = event ? event->getChatMessageCore() : nullptr;
    return message ? message->getFromAddress() : QString();
}

int EventLogProxy::findFirstUnreadIndex() {
    const int row = m_list->findFirstUnreadIndex();
    // Nothing unread gives 0, the same answer as when the row found is the first in the view.
    if (row == -1)
        return 0;
    const int view = toViewRow(row);
    loadUntil(view);
    return view;
}

void EventLogProxy::markIndexAsRead(int proxyIndex) {
    const auto event = getEventCoreAtIndex(proxyIndex);
    // Entries without a message are passed over. This only emits the request on the message core.
    if (const auto message = event ? event->getChatMessageCore() : nullptr)
        emit message->lMarkAsRead();
}

void EventLogProxy::findIndexCorrespondingToFilter(int startIndex, bool forward, bool isFirstResearch) {
    if (m_filterText.isEmpty())
        return;
    // A startIndex without a list row goes down as -1, and the search then has no start event. The
    // answer arrives later through indexWithFilterFound.
    m_list->findChatMessageWithFilter(m_filterText, toListRow(startIndex), forward, isFirstResearch);
}

void EventLogProxy::findChatMessageById(const QString &messageId) {
    m_list->findChatMessageById(messageId);
}
