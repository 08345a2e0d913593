/*
 * Keeps the account's meetings as rows of a list model, together with one null row that stands for
 * the current date. Changes of the default account, its registration, its meetings or the
 * settings, and newly received meetings, all end in lUpdate, which starts a reload. A reload reads
 * the meetings in the SDK thread, keeps those that concern the account and swaps the rows in the
 * GUI thread; requests that come meanwhile are folded into one further reload. Single meetings can
 * also be appended, and each connected row reports its own removal and saving. The rows and flags
 * are changed in the GUI thread only.
 */
#include "ConferenceInfoList.h"

#include "core/IGuiApplicationPort.h"
#include "core/account/AccountCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceInfoList)

namespace {
constexpr int kMonthRole = 1;
constexpr int kWeekRole = 2;

std::shared_ptr<tavrel::Core> listSdkCore() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}

// The null row is never today. The meeting's start is compared in the system's time zone: one at
// 23:30 UTC counts for the next day where local time is two hours ahead.
bool isToday(const QSharedPointer<ConferenceInfoCore> &meeting) {
    return meeting && meeting->getDateTimeSystem().date() == QDate::currentDate();
}
} // namespace

QSharedPointer<ConferenceInfoList> ConferenceInfoList::create() {
    // With deleteLater as the deleter the list is destroyed by its own thread's event loop, even
    // when the last reference is dropped in the SDK thread; the destructor checks for the main
    // thread.
    QSharedPointer<ConferenceInfoList> list(new ConferenceInfoList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread(); gui && list->thread() != gui)
        list->moveToThread(gui);
    // Cannot be done in the constructor, since the connections need the shared pointer that exists
    // only now.
    list->setSelf(list);
    return list;
}

ConferenceInfoList::ConferenceInfoList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    // The shared pointer decides the lifetime; without this the QML engine could take ownership
    // and collect the list while C++ still holds it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    if (IGuiApplicationPort *port = IGuiApplicationPort::instance())
        port->onCurrentDateChanged(this, [this] { onCurrentDateChanged(); });
}

ConferenceInfoList::~ConferenceInfoList() {
    Thread::mustBeInMainThread(u"~ConferenceInfoList"_s);
    m_coreConnection.reset();
}

void ConferenceInfoList::setSelf(QSharedPointer<ConferenceInfoList> me) {
    m_coreConnection = SafeConnection<ConferenceInfoList, CoreModel>::create(me, CoreModel::getInstance());
    auto connection = m_coreConnection;
    // Connected before anything below can emit lUpdate, so no request is lost, including the first
    // one at the end of this method.
    connect(this, &ConferenceInfoList::lUpdate, this, &ConferenceInfoList::requestReload);
    connection->connectFromModel(&CoreModel::conferenceInfoReceived,
                                 [this, connection](const std::shared_ptr<tavrel::Core> &,
                                                    const std::shared_ptr<const tavrel::ConferenceInfo> &info) {
                                     qInfo().noquote()
                                         << log().arg(u"conference info received %1"_s.arg(
                                                info ? Utils::coreStringToAppString(info->getSubject()) : QString()));
                                     // The received meeting is only logged here; the reload reads
                                     // the whole set again and so also picks up changes to
                                     // meetings already listed.
                                     connection->invokeToCore([this] { emit lUpdate(); });
                                 });
    connection->connectFromModel(&CoreModel::defaultAccountChanged,
                                 [this, connection](const std::shared_ptr<tavrel::Core> &,
                                                    const std::shared_ptr<tavrel::Account> &account) {
                                     // The account's object is built here in the SDK thread, and
                                     // only the finished object is passed to the GUI thread.
                                     const auto accountCore = account ? AccountCore::create(account) : nullptr;
                                     connection->invokeToCore([this, accountCore] { setWatchedAccount(accountCore, true); });
                                 });
    connection->invokeToModel([this, connection] {
        const auto core = listSdkCore();
        const auto account = core ? core->getDefaultAccount() : nullptr;
        const auto accountCore = account ? AccountCore::create(account) : nullptr;
        // The account found at the start is not a switch, so no reload is asked for: the first one
        // is requested below in any case.
        connection->invokeToCore([this, accountCore] { setWatchedAccount(accountCore, false); });
    });
    if (const auto settings = SettingsModel::getInstance()) {
        m_settingsConnection = SafeConnection<ConferenceInfoList, SettingsModel>::create(me, settings);
        auto settingsConnection = m_settingsConnection;
        settingsConnection->connectFromModel(&SettingsModel::showPastMeetingsChanged, [this, settingsConnection](bool) {
            settingsConnection->invokeToCore([this] { emit lUpdate(); });
        });
    }
    emit lUpdate();
}

// After a switch the old account's signals are cut, otherwise its changes would go on reloading a
// list that no longer shows it. A null account is allowed: nothing is watched then, and the reload
// after a switch shows the list as disconnected.
void ConferenceInfoList::setWatchedAccount(const QSharedPointer<AccountCore> &account, bool switched) {
    if (switched && m_watchedAccount)
        disconnect(m_watchedAccount.get(), nullptr, this, nullptr);
    m_watchedAccount = account;
    if (m_watchedAccount) {
        connect(m_watchedAccount.get(), &AccountCore::registrationStateChanged, this, [this] { emit lUpdate(); });
        connect(m_watchedAccount.get(), &AccountCore::conferenceInformationUpdated, this, [this] { emit lUpdate(); });
    }
    if (switched)
        emit lUpdate();
}

void ConferenceInfoList::setUpdating(bool updating) {
    // The signal must go out on real changes only, because requestReload hangs its postponed
    // reload on it.
    if (m_isUpdating == updating)
        return;
    m_isUpdating = updating;
    emit isUpdatingChanged();
}

// Reads in the SDK thread and fills the rows in the GUI thread, with m_isUpdating as the lock in
// between. Each way that ends the reload on the GUI side clears the lock last.
void ConferenceInfoList::requestReload() {
    Thread::mustBeInMainThread(getClassName());
    // The stored connection tests true while a repeat is already waiting. Three requests during
    // one reload therefore make one connection and one repeat.
    if (m_isUpdating) {
        // However many requests come during a reload, one more reload follows it.
        if (!m_replay)
            m_replay = connect(this, &ConferenceInfoList::isUpdatingChanged, this, [this] {
                if (m_isUpdating)
                    return;
                // Cut before the new request. If it stayed connected, the end of every reload
                // would ask for another one, without end.
                disconnect(m_replay);
                m_replay = {};
                emit lUpdate();
            });
        return;
    }
    setUpdating(true);
    auto connection = m_coreConnection;
    const bool posted = connection && connection->invokeToModel([this, connection] {
        Thread::mustBeInTavrelThread(getClassName());
        const auto core = listSdkCore();
        const auto account = core ? core->getDefaultAccount() : nullptr;
        // Without a registered default account the list is emptied and marked as disconnected, so
        // no rows of an earlier account remain.
        if (!account || account->getState() != tavrel::RegistrationState::Ok) {
            connection->invokeToCore([this] {
                setAccountConnected(false);
                ListProxy::resetData();
                setUpdating(false);
            });
            return;
        }
        // The list starts with the null row of the current date, so three meetings that pass the
        // check below give four rows.
        QList<QSharedPointer<ConferenceInfoCore>> items{nullptr};
        for (const auto &info : core->getConferenceInformationList())
            if (auto meeting = build(info))
                items << meeting;
        const bool back = connection->invokeToCore([this, items] {
            Thread::mustBeInMainThread(getClassName());
            setAccountConnected(true);
            // The rows are replaced inside one model reset, so views never see a half filled list.
            // The flag for today is updated before the reset ends, so that a view reading it
            // afterwards finds it matching the new rows.
            beginResetModel();
            m_list.clear();
            for (const auto &item : items) {
                connectItem(item);
                m_list << item.objectCast<QObject>();
            }
            updateHaveCurrentDate();
            endResetModel();
            // Must come last: it can start the postponed reload at once, and the rows have to be
            // complete by then.
            setUpdating(false);
        });
        if (!back)
            qWarning().noquote() << log().arg(u"the meetings read could not reach the list"_s);
    });
    // A reload that cannot run must not leave the list waiting for it for good.
    if (!posted) {
        qWarning().noquote() << log().arg(u"reload dropped: the SDK side is gone"_s);
        setUpdating(false);
    }
}

// Gives a meeting object only if the account takes part: as organizer under its identity or its
// contact address, or as a participant under its identity. For others, or without an identity, it
// returns null and the callers leave the meeting out.
QSharedPointer<ConferenceInfoCore> ConferenceInfoList::build(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo) {
    Thread::mustBeInTavrelThread(u"ConferenceInfoList::build"_s);
    const auto core = listSdkCore();
    const auto account = core ? core->getDefaultAccount() : nullptr;
    const auto params = account ? account->getParams() : nullptr;
    const auto me = params ? params->getIdentityAddress() : nullptr;
    if (!conferenceInfo || !me)
        return nullptr;
    // A meeting the user scheduled names the account's contact address as its organizer (as the
    // organizer check of the screens reads it), which need not be the identity.
    const auto organizer = conferenceInfo->getOrganizer();
    const auto contact = account->getContactAddress();
    // A missing contact address only drops that one comparison; the identity still counts.
    bool ours = organizer && (organizer->weakEqual(me) || (contact && organizer->weakEqual(contact)));
    // The participants are searched only when the organizer did not match, and the search ends at
    // the first match.
    for (const auto &participant : conferenceInfo->getParticipantInfos()) {
        if (ours)
            break;
        ours = participant && participant->getAddress() && participant->getAddress()->weakEqual(me);
    }
    return ours ? ConferenceInfoCore::create(conferenceInfo) : nullptr;
}

// Adds one meeting without a reload. Cancelled meetings and those build turns down are left out,
// and the insertion itself is posted to the GUI thread.
void ConferenceInfoList::addConference(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo) {
    Thread::mustBeInTavrelThread(log().arg(u"addConference"_s));
    const auto core = listSdkCore();
    if (!conferenceInfo || !core || !core->getDefaultAccount())
        return;
    if (conferenceInfo->getState() == tavrel::ConferenceInfo::State::Cancelled)
        return;
    const auto meeting = build(conferenceInfo);
    if (!meeting)
        return;
    if (m_coreConnection)
        m_coreConnection->invokeToCore([this, meeting] { insertUnlessListed(meeting); });
}

QSharedPointer<ConferenceInfoCore> ConferenceInfoList::findByUri(const QString &uri) const {
    // An empty URI matches nothing. Two meetings that have no address yet are therefore not taken
    // for duplicates of each other.
    if (uri.isEmpty())
        return nullptr;
    for (const auto &row : getSharedList<ConferenceInfoCore>())
        if (row && row->getUri() == uri)
            return row;
    return nullptr;
}

void ConferenceInfoList::insertUnlessListed(const QSharedPointer<ConferenceInfoCore> &confInfo) {
    // The rows are the GUI thread's: the duplicate check runs here, with them.
    if (findByUri(confInfo->getUri()))
        return;
    connectItem(confInfo);
    // The new row goes to the end: with four rows, 0 to 3, it becomes row 4. The number is taken
    // before the insertion because beginInsertRows has to be told ahead of the change.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_list << confInfo.objectCast<QObject>();
    endInsertRows();
    updateHaveCurrentDate();
    // Emitted when the row and the flag for today are both in place, so a listener can look the
    // meeting up at once.
    emit confInfoInserted(confInfo);
}

// Shows the given items as they are: a row for the current date is there only if the caller put a
// null among them.
void ConferenceInfoList::resetData(const QList<QSharedPointer<ConferenceInfoCore>> &items) {
    beginResetModel();
    m_list.clear();
    for (const auto &item : items)
        m_list << item.objectCast<QObject>();
    updateHaveCurrentDate();
    endResetModel();
}

void ConferenceInfoList::connectItem(const QSharedPointer<ConferenceInfoCore> &confInfo) {
    // The null row of the current date has no signals to connect.
    if (!confInfo)
        return;
    // Having the list as the receiver ends the connection with the list, so a meeting that
    // outlives it calls nothing that is gone.
    connect(confInfo.get(), &ConferenceInfoCore::removed, this, [this](ConferenceInfoCore *meeting) {
        remove(meeting);
        updateHaveCurrentDate();
    });
    // The handler is stored in the meeting's own connection; a strong pointer in it would keep the
    // meeting alive for good.
    QWeakPointer<ConferenceInfoCore> weak = confInfo;
    connect(confInfo.get(), &ConferenceInfoCore::dataSaved, this, [this, weak] {
        const auto meeting = weak.toStrongRef();
        int row = -1;
        // A saved meeting that is no longer among the rows, for example because a reload has
        // replaced its object, is ignored.
        if (!meeting || !get(meeting.get(), &row) || row < 0)
            return;
        // Saving may have moved the meeting to today or away from it, so the flag is settled
        // before the listeners are told.
        updateHaveCurrentDate();
        emit confInfoUpdated(meeting);
        emit dataChanged(index(row, 0), index(row, 0));
    });
}

void ConferenceInfoList::setHaveCurrentDate(bool have) {
    if (have == m_haveCurrentDate)
        return;
    m_haveCurrentDate = have;
    emit haveCurrentDateChanged();
}

void ConferenceInfoList::setAccountConnected(bool connected) {
    if (connected == m_accountConnected)
        return;
    m_accountConnected = connected;
    emit accountConnectedChanged(connected);
}

void ConferenceInfoList::updateHaveCurrentDate() {
    bool have = false;
    for (const auto &meeting : getSharedList<ConferenceInfoCore>())
        have = have || isToday(meeting);
    setHaveCurrentDate(have);
}

// Gives the first meeting of today or, when there is none, the null row that stands for the date.
// With the rows null, yesterday, today the result is 2; without the last one it is 0. An empty
// list gives -1.
int ConferenceInfoList::getCurrentDateIndex() const {
    const auto rows = getSharedList<ConferenceInfoCore>();
    for (int row = 0; m_haveCurrentDate && row < rows.size(); ++row)
        if (isToday(rows[row]))
            return row;
    for (int row = 0; row < m_list.size(); ++row)
        if (!m_list[row])
            return row;
    return -1;
}

// Skips cancelled meetings unless the caller wants them. getCurrentDateIndex does not look at the
// state, so the two can point to different meetings.
QSharedPointer<ConferenceInfoCore> ConferenceInfoList::getCurrentDateConfInfo(bool enableCancelledConference) const {
    if (!m_haveCurrentDate)
        return nullptr;
    for (const auto &meeting : getSharedList<ConferenceInfoCore>())
        if (isToday(meeting) &&
            (enableCancelledConference || meeting->getConferenceInfoState() != TavrelEnums::ConferenceInfoState::Cancelled))
            return meeting;
    return nullptr;
}

// A new day changes no meeting, but it changes which ones are today's and the section texts of the
// null row, which follow the current date. That row is therefore reported as changed, and the
// search stops at the first one found.
void ConferenceInfoList::onCurrentDateChanged() {
    updateHaveCurrentDate();
    for (int row = 0; row < m_list.size(); ++row)
        if (!m_list[row]) {
            emit dataChanged(index(row, 0), index(row, 0));
            break;
        }
}

// Names the week from Monday to Sunday, cut to the month of the date. If the 1st is a Wednesday,
// the week begins two days earlier but the text starts with 1 and reads 1-5 and the month. The day
// before, in a month of 30 days, gives 29-30 with its own month, so a week across two months makes
// two sections.
QString ConferenceInfoList::weekText(const QDate &date) {
    const QLocale locale;
    const QDate weekStart = date.addDays(1 - date.dayOfWeek());
    const QDate weekEnd = weekStart.addDays(6);
    const QDate monthFirst(date.year(), date.month(), 1);
    // Going to the next month's first day and one day back gives the right end for months of any
    // length, leap years included.
    const QDate monthLast = monthFirst.addMonths(1).addDays(-1);
    const QDate from = std::max(weekStart, monthFirst);
    const QDate to = std::min(weekEnd, monthLast);
    return u"%1-%2 %3"_s.arg(locale.toString(from.day()), locale.toString(to.day()), locale.toString(from, u"MMM"_s));
}

QHash<int, QByteArray> ConferenceInfoList::roleNames() const {
    return {{Qt::DisplayRole, "$modelData"}, {kMonthRole, "$sectionMonth"}, {kWeekRole, "$sectionWeek"}};
}

QVariant ConferenceInfoList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_list.size())
        return QVariant();
    const auto meeting = m_list[index.row()].objectCast<ConferenceInfoCore>();
    // Each request makes a new handle. For the null row it is a handle without a meeting, by which
    // QML can tell that row apart.
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(m_handles.keep(new ConferenceInfoGui(meeting)));
    if (role == kMonthRole) {
        // The null row is placed by the current time, so it falls into the section of the present
        // month; the week below works the same way.
        if (!meeting)
            return Utils::toDateMonthString(QDateTime::currentDateTimeUtc());
        const QDateTime start = meeting->getDateTimeSystem();
        // The year is added only for meetings outside the current year, which keeps equal months
        // of different years in separate sections.
        return start.date().year() == QDate::currentDate().year() ? Utils::toDateMonthString(start)
                                                                  : Utils::toDateMonthAndYearString(start);
    }
    if (role == kWeekRole)
        return weekText(meeting ? meeting->getDateTimeSystem().date() : QDateTime::currentDateTime().date());
    return QVariant();
}
