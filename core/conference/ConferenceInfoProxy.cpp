/*
 * Turns the shared meeting list into the rows one screen shows. Rows pass from the list through a
 * SortFilterList, which hides and orders them, and then through the proxy's own display limit;
 * loadUntil follows the same path to turn a meeting into a shown row. A list row without a meeting
 * stands for today, so the filter and the order both read a null meeting as that placeholder.
 * Signals of the list drive the rest: when its rows or its today flag change, the filter runs
 * again from the event loop.
 */
#include "ConferenceInfoProxy.h"

#include "core/IGuiApplicationPort.h"
#include "core/setting/SettingsCore.h"
#include "tool/Utils.h"

#include <QMetaMethod>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceInfoProxy)

namespace {
// Null means the placeholder row, but also a foreign model or a row out of range, so a caller that
// must tell these apart checks the model itself.
QSharedPointer<ConferenceInfoCore> meetingAt(const QAbstractItemModel *model, int row) {
    const auto *list = qobject_cast<const ConferenceInfoList *>(model);
    if (!list || row < 0 || row >= list->rowCount())
        return nullptr;
    return list->getSharedList<ConferenceInfoCore>().value(row);
}

// Without a port or its settings the answer is false, which hides past meetings.
bool showsPastMeetings() {
    const IGuiApplicationPort *port = IGuiApplicationPort::instance();
    const auto settings = port ? port->getSettings() : nullptr;
    return settings && settings->getShowPastMeetings();
}
} // namespace

// An empty text is contained in any subject, so without a search every meeting matches at the
// first test and the participants are not read.
bool ConferenceInfoProxy::matchesSearch(const ConferenceInfoCore &meeting, const QString &text) {
    if (meeting.getSubject().contains(text, Qt::CaseInsensitive))
        return true;
    for (const QVariant &entry : meeting.getParticipants()) {
        const QString name = entry.toMap().value(u"displayName"_s).toString();
        if (!name.isEmpty() && name.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

ConferenceInfoProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
    m_resetsOnNewSearch = true;
}

bool ConferenceInfoProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const auto *list = qobject_cast<const ConferenceInfoList *>(sourceModel());
    const auto meeting = meetingAt(sourceModel(), sourceRow);
    // The placeholder shows only while the list reports no current date and nobody searches, since
    // it has no subject or participant to match.
    if (!meeting)
        return list && !list->haveCurrentDate() && m_filterText.isEmpty();
    if (meeting->getDuration() == 0)
        return false;
    // One reading of the clock serves both time tests, so a meeting is judged against a single
    // moment.
    const QDateTime nowUtc = QDateTime::currentDateTimeUtc();
    // Only a negative day offset hides a meeting here. One with offset 0 passes even when it has
    // already ended; the Future filter is what looks at the end.
    if (!showsPastMeetings() && Utils::daysOffset(nowUtc, meeting->getDateTimeUtc()) < 0)
        return false;
    if (!matchesSearch(*meeting, m_filterText))
        return false;
    // The value -1 counts as None. Future keeps a running meeting: one from 10:00 to 11:00 still
    // shows at 10:30 and at 11:00 sharp, and goes after that. An unknown type shows no meeting.
    switch (m_filterType) {
    case ConferenceInfoProxy::None:
    case -1:
        return true;
    case ConferenceInfoProxy::Future:
        return meeting->getEndDateTimeUtc() >= nowUtc;
    default:
        return false;
    }
}

bool ConferenceInfoProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const auto l = meetingAt(sourceModel(), left.row());
    const auto r = meetingAt(sourceModel(), right.row());
    const QDate today = QDate::currentDate();
    if (l && r)
        return l->getDateTimeUtc() < r->getDateTimeUtc();
    // A meeting against the placeholder is compared by day alone. If today is the 10th, a start on
    // the 9th sorts before it and one on the 11th after it; a start on the 10th is less in neither
    // direction. The two branches must mirror each other, or the sort gets contradicting answers.
    if (l)
        return l->getDateTimeUtc().date() < today;
    if (r)
        return r->getDateTimeUtc().date() > today;
    return false;
}

ConferenceInfoProxy::ConferenceInfoProxy(QObject *parent) : LimitProxy(parent) {
    IGuiApplicationPort *port = IGuiApplicationPort::instance();
    m_list = port ? port->getConferenceInfoList() : nullptr;
    if (!m_list) {
        if (port) {
            // The first proxy stores the new list in the port and reads it back, so later proxies
            // find the same one. Without a port the proxy has a list of its own.
            port->setConferenceInfoList(ConferenceInfoList::create());
            m_list = port->getConferenceInfoList();
        } else {
            m_list = ConferenceInfoList::create();
        }
    }
    m_stage = new SortFilterList(m_list.get(), Qt::AscendingOrder);
    setSourceModels(m_stage);
    // The order matters: the filter reads the today flag, so it runs before loadUntil looks up
    // today's row and raises the limit to it, and QML hears of the change last.
    connect(m_list.get(), &ConferenceInfoList::haveCurrentDateChanged, this, [this] {
        invalidate();
        loadUntil(QSharedPointer<ConferenceInfoCore>());
        emit haveCurrentDateChanged();
    }, Qt::QueuedConnection);
    connect(m_list.get(), &QAbstractItemModel::rowsRemoved, this, [this] { invalidate(); }, Qt::QueuedConnection);
    connect(m_list.get(), &ConferenceInfoList::confInfoInserted, this, [this](QSharedPointer<ConferenceInfoCore> data) {
        invalidate();
        // A handle is made only for a receiver to take it.
        if (isSignalConnected(QMetaMethod::fromSignal(&ConferenceInfoProxy::conferenceInfoCreated)))
            emit conferenceInfoCreated(new ConferenceInfoGui(data));
    }, Qt::QueuedConnection);
    connect(m_list.get(), &ConferenceInfoList::confInfoUpdated, this, [this](QSharedPointer<ConferenceInfoCore> data) {
        if (isSignalConnected(QMetaMethod::fromSignal(&ConferenceInfoProxy::conferenceInfoUpdated)))
            emit conferenceInfoUpdated(new ConferenceInfoGui(data));
    }, Qt::QueuedConnection);
    connect(m_list.get(), &ConferenceInfoList::accountConnectedChanged, this, &ConferenceInfoProxy::accountConnectedChanged);
}

ConferenceInfoProxy::~ConferenceInfoProxy() = default;

bool ConferenceInfoProxy::haveCurrentDate() const {
    return m_list && m_list->haveCurrentDate();
}

bool ConferenceInfoProxy::getAccountConnected() const {
    return m_list && m_list->getAccountConnected();
}

// Empties the shared list, so every proxy on it loses its rows, not just this one.
void ConferenceInfoProxy::clear() {
    if (m_list)
        m_list->clearData();
}

void ConferenceInfoProxy::invalidate() {
    // Rows that come and go are announced one by one: a reset of the layout (what the sort
    // view's invalidate() sends) makes the list view build every row again and keep its current
    // row by number, so that a today row that goes moved the selection to the next meeting.
    if (m_stage)
        m_stage->invalidateFilter();
}

ConferenceInfoGui *ConferenceInfoProxy::getCurrentDateConfInfo(bool enableCancelledConference) {
    if (!m_list)
        return nullptr;
    const auto meeting = m_list->getCurrentDateConfInfo(enableCancelledConference);
    return meeting ? new ConferenceInfoGui(meeting) : nullptr;
}

int ConferenceInfoProxy::loadUntil(ConferenceInfoGui *confInfo) {
    ConferenceInfoCore *core = confInfo ? confInfo->getCore() : nullptr;
    // No handle, or a handle without a meeting, asks for today's row.
    if (!core || !m_list)
        return loadUntil(QSharedPointer<ConferenceInfoCore>());
    // The list's own object, else the listed meeting of the same address: every reload makes
    // new objects for the same meetings, and a handle taken before it still means its meeting.
    int row = -1;
    auto listed = m_list->get(core, &row).objectCast<ConferenceInfoCore>();
    if (!listed)
        listed = m_list->findByUri(core->getUri());
    // An unlisted meeting must end here: passing the null pointer on would mean today and return
    // today's row instead.
    return listed ? loadUntil(listed) : -1;
}

int ConferenceInfoProxy::loadUntil(const QSharedPointer<ConferenceInfoCore> &data) {
    // The indexes below are made from the list, so the stage must still have that very list as its
    // source.
    if (!m_stage || !m_list || m_stage->sourceModel() != m_list.get())
        return -1;
    int listRow = -1;
    if (data)
        m_list->get(data.get(), &listRow);
    else
        listRow = m_list->getCurrentDateIndex();
    if (listRow < 0)
        return -1;
    // A row the filter hides maps to an invalid index, whose row is -1.
    const int stageRow = m_stage->mapFromSource(m_list->index(listRow, 0)).row();
    if (stageRow < 0)
        return -1;
    // Rows count from 0, so a limit of 20 shows rows 0 to 19. For row 25 and a step of 20 the
    // limit becomes 45, which leaves some rows below the meeting.
    if (m_maxDisplayItems <= stageRow)
        setMaxDisplayItems(stageRow + m_displayItemsStep);
    const QModelIndex shown = mapFromSource(m_stage->index(stageRow, 0));
    return shown.isValid() ? shown.row() : -1;
}
