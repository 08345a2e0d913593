/*
 * Keeps the editable values of one meeting, loaded from an SDK conference information or filled
 * with defaults, and signals the changes made through its setters. A setter compares, stores and
 * emits; the links hang on those signals, so a change of start, end or duration has run through
 * the other two before the setter returns. Values cross threads in a copy without links:
 * writeIntoModel and writeFromModel work in the SDK thread, and reset takes another object's
 * values through the setters. Participants are maps in one list, found by their exact address
 * text.
 */
#include "ConferenceInfoCore.h"

#include "model/conference/ConferenceInfoModel.h"
#include "model/conference/ConferenceSchedulerModel.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Account.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceInfoCore)

namespace {
// Must agree with the initial value of m_duration in the header: the constructor sets the end of a
// new meeting from this constant but leaves m_duration as it was initialised.
constexpr int kDefaultMinutes = 60;
const QString kParticipantAddressKey = u"address"_s;
const QString kParticipantRoleKey = u"role"_s;
// Optional key: it is filled where entries are built in the SDK thread, since the contact lookup
// belongs there. Entries added by address from the GUI go without it.
const QString kParticipantNameKey = u"displayName"_s;

QVariantMap participantEntry(const QString &address, TavrelEnums::ParticipantRole role) {
    return {{kParticipantAddressKey, address}, {kParticipantRoleKey, int(role)}};
}

// The name of the participant's contact (SDK thread): a name the invitation carries is
// unverified and names nobody, and one of no contact would match every unknown participant.
QString participantContactName(const std::shared_ptr<const tavrel::Address> &address) {
    return address && ToolModel::findFriendByAddress(address) ? ToolModel::getDisplayName(address) : QString();
}

// Gives the addresses read from the SDK one text form, so that the exact comparison in
// getParticipantIndex can match an organizer with a participant. A null address becomes an empty
// string.
QString meetingUriOnly(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}
} // namespace

QSharedPointer<ConferenceInfoCore> ConferenceInfoCore::create(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo) {
    // The last reference may be dropped in any thread, while the destructor demands the main one.
    // deleteLater queues the deletion to the thread the object lives in; a plain delete would run
    // it on the spot.
    QSharedPointer<ConferenceInfoCore> core(new ConferenceInfoCore(conferenceInfo), &QObject::deleteLater);
    // Needs the finished shared pointer, so it cannot be done in the constructor.
    core->setSelf(core);
    // Qt lets an object be pushed to another thread only from the one it lives in, so the move
    // happens here, in the thread that has just built it.
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
            core->moveToThread(gui);
    return core;
}

ConferenceInfoCore::ConferenceInfoCore(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo, QObject *parent)
    : QObject(parent), m_timeZoneModel(QSharedPointer<TimeZoneModel>::create(QTimeZone::systemTimeZone())) {
    // Without this, the QML engine could take ownership of a parentless object returned to it by
    // an invokable method and collect it while shared pointers still hold it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // Connecting this early is harmless to loading: the code below assigns the fields directly,
    // without signals, so the stored duration is not recalculated halfway through.
    connectLinks();
    if (conferenceInfo) {
        Thread::mustBeInTavrelThread(getClassName());
        m_model = Utils::makeQObject_ptr<ConferenceInfoModel>(conferenceInfo);
        m_haveModel = true;
        // A scheduler the model already has is kept; a new one is made only when there is none and
        // the core is available.
        if (!m_model->getConferenceScheduler()) {
            const auto coreModel = CoreModel::getInstance();
            const auto core = coreModel ? coreModel->getCore() : nullptr;
            if (core)
                if (const auto scheduler = core->createConferenceScheduler())
                    m_model->setConferenceScheduler(Utils::makeQObject_ptr<ConferenceSchedulerModel>(scheduler));
        }
        const auto address = conferenceInfo->getUri();
        // An address that is invalid or has no domain leaves the uri empty.
        if (address && address->isValid() && !address->getDomain().empty())
            m_uri = meetingUriOnly(address);
        const time_t start = conferenceInfo->getDateTime();
        // -1 is how a meeting without start is kept (the model writes it so).
        m_dateTime = start == time_t(-1) ? QDateTime() : QDateTime::fromMSecsSinceEpoch(qint64(start) * 1000);
        m_duration = conferenceInfo->getDuration();
        // 14:00 with 90 minutes ends at 15:30. An invalid start gives an invalid end as well.
        m_endDateTime = m_dateTime.addSecs(qint64(m_duration) * 60);
        m_isScheduled = m_dateTime.isValid();
        m_organizerAddress = meetingUriOnly(conferenceInfo->getOrganizer());
        m_organizerName = m_model->getOrganizerName();
        m_subject = Utils::coreStringToAppString(conferenceInfo->getSubject());
        m_description = Utils::coreStringToAppString(conferenceInfo->getDescription());
        // The validity test has to come first: Qt orders an invalid date before every valid one,
        // so computeIsEnded alone would call a meeting without start ended.
        m_isEnded = m_dateTime.isValid() && computeIsEnded();
        for (const auto &participant : conferenceInfo->getParticipantInfos()) {
            if (!participant)
                continue;
            QVariantMap entry = participantEntry(meetingUriOnly(participant->getAddress()),
                                                 TavrelEnums::fromTavrel(participant->getRole()));
            // Looked up here, in the SDK thread, for the meetings search.
            entry.insert(kParticipantNameKey, participantContactName(participant->getAddress()));
            m_participants << entry;
        }
        // The organizer takes part in the meeting too, listed last when the SDK leaves it out.
        if (const auto organizer = conferenceInfo->getOrganizer()) {
            const QString address = meetingUriOnly(organizer);
            // With participants b and c and organizer a, the list becomes b, c, a; with a already
            // in it, nothing is added and the role read from the SDK stays.
            if (getParticipantIndex(address) < 0)
                m_participants << participantEntry(address, TavrelEnums::ParticipantRole::Speaker);
        }
        m_conferenceInfoState = TavrelEnums::fromTavrel(conferenceInfo->getState());
        return;
    }
    m_dateTime = QDateTime::currentDateTime();
    m_endDateTime = m_dateTime.addSecs(qint64(kDefaultMinutes) * 60);
    m_isScheduled = true;
    // The organizer is the default account, read in the SDK thread; the answer is dropped when
    // the meeting is gone by then.
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    // The meeting can be destroyed while the request is on its way through the two threads, so the
    // lambdas carry a guarded pointer instead of this.
    QPointer<ConferenceInfoCore> self(this);
    QMetaObject::invokeMethod(
        coreModel.get(),
        [self, coreModel]() {
            const auto core = coreModel->getCore();
            const auto account = core ? core->getDefaultAccount() : nullptr;
            const auto contact = account ? account->getContactAddress() : nullptr;
            if (!contact)
                return;
            // The cleaning is done on a clone, which leaves the account's own contact address as
            // it is.
            auto clean = contact->clone();
            clean->clean();
            const QString address = meetingUriOnly(clean);
            QObject *gui = QCoreApplication::instance();
            if (!gui)
                return;
            QMetaObject::invokeMethod(
                gui,
                [self, address]() {
                    // Tested in the GUI thread, the same one that destroys the meeting, so it
                    // cannot disappear between the test and the call.
                    if (self)
                        self->setOrganizerAddress(address);
                },
                Qt::AutoConnection);
        },
        Qt::AutoConnection);
}

// The time zone object is shared with the source, not duplicated. haveModel is copied as a mere
// value: it can be true here while getModel() is null. The scheduler state starts at Idle again.
ConferenceInfoCore::ConferenceInfoCore(const ConferenceInfoCore &other)
    : QObject(nullptr), AbstractObject(), m_dateTime(other.m_dateTime), m_endDateTime(other.m_endDateTime),
      m_duration(other.m_duration), m_organizerAddress(other.m_organizerAddress),
      m_organizerName(other.m_organizerName), m_subject(other.m_subject), m_description(other.m_description),
      m_uri(other.m_uri), m_participants(other.m_participants), m_timeZoneModel(other.m_timeZoneModel),
      m_conferenceInfoState(other.m_conferenceInfoState), m_haveModel(other.m_haveModel),
      m_isScheduled(other.m_isScheduled), m_isEnded(other.m_isEnded), m_inviteEnabled(other.m_inviteEnabled) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

ConferenceInfoCore::~ConferenceInfoCore() {
    // Holds for working copies too: they are written in the SDK thread but must be destroyed in
    // the main one.
    Thread::mustBeInMainThread(u"~ConferenceInfoCore"_s);
}

// Direct connections on the object itself: they run inside the setter that emitted.
void ConferenceInfoCore::connectLinks() {
    // With 10:00 to 11:00, a new start of 10:30 gives a duration of 30; the duration link then
    // sets the end to 10:30 plus 30 minutes, which is 11:00 already, and the chain stops. The
    // equality test at the top of each setter is what ends these loops; without it the links would
    // call each other forever.
    connect(this, &ConferenceInfoCore::dateTimeChanged, this, [this] {
        setDuration(m_dateTime.isValid() ? minutesToStoredEnd() : kDefaultMinutes);
        setIsScheduled(m_dateTime.isValid());
    }, Qt::DirectConnection);
    connect(this, &ConferenceInfoCore::endDateTimeChanged, this,
            [this] { setDuration(m_dateTime.isValid() ? minutesToStoredEnd() : kDefaultMinutes); },
            Qt::DirectConnection);
    // Without a valid start there is nothing to count from, so the stored end stays. The end may
    // move by seconds: with start 10:00:30 and end 11:00:00 the duration becomes 59, and the end
    // is brought to 10:59:30.
    connect(this, &ConferenceInfoCore::durationChanged, this, [this] {
        if (m_dateTime.isValid())
            setEndDateTime(m_dateTime.addSecs(qint64(m_duration) * 60));
    }, Qt::DirectConnection);
}

// Whole minutes, truncated toward zero.
int ConferenceInfoCore::minutesToStoredEnd() const {
    // Negative when the stored end lies before the start: 12:00 to 11:00 gives -60. Qt counts 0
    // seconds when either date is invalid.
    return int(m_dateTime.secsTo(m_endDateTime) / 60);
}

void ConferenceInfoCore::setTimeZoneModel(TimeZoneModel *model) {
    // The meeting always keeps a zone: a null one changes nothing.
    if (!model)
        return;
    // Compared by content, not by pointer, so another object for the same zone causes no signal.
    if (m_timeZoneModel && model->getDisplayName() == m_timeZoneModel->getDisplayName() &&
        model->getCountryName() == m_timeZoneModel->getCountryName() &&
        model->getOffsetFromUtc() == m_timeZoneModel->getOffsetFromUtc() &&
        model->getStandardTimeOffset() == m_timeZoneModel->getStandardTimeOffset() &&
        model->getTimeZone() == m_timeZoneModel->getTimeZone())
        return;
    // The start is not converted: its date and clock time stay as entered, and writeIntoModel
    // later reads them in this zone.
    m_timeZoneModel = QSharedPointer<TimeZoneModel>::create(model->getTimeZone());
    emit timeZoneModelChanged();
}

QDateTime ConferenceInfoCore::getDateTimeUtc() const {
    // Converts from the zone the date itself carries; m_timeZoneModel plays no part.
    return m_dateTime.toUTC();
}

void ConferenceInfoCore::setDateTime(const QDateTime &date) {
    // Qt compares moments, not clock readings: 10:00 UTC equals 12:00 at UTC+2, so such a change
    // is neither stored nor signalled.
    if (date == m_dateTime)
        return;
    m_dateTime = date;
    emit dateTimeChanged();
}

QDateTime ConferenceInfoCore::getEndDateTime() const {
    // Calculated from the duration, not read from m_endDateTime. The two can differ by seconds:
    // with start 10:00:00 and duration 60, a stored end of 11:00:45 still counts as 60 minutes,
    // and this returns 11:00:00.
    return m_dateTime.addSecs(qint64(m_duration) * 60);
}

QDateTime ConferenceInfoCore::getEndDateTimeUtc() const {
    return getEndDateTime().toUTC();
}

void ConferenceInfoCore::setEndDateTime(const QDateTime &date) {
    if (date == m_endDateTime)
        return;
    m_endDateTime = date;
    emit endDateTimeChanged();
}

void ConferenceInfoCore::setDuration(int minutes) {
    if (minutes == m_duration)
        return;
    m_duration = minutes;
    // With a valid start the duration link moves the end before this returns: 90 minutes from
    // 10:00 stores 11:30.
    emit durationChanged();
}

void ConferenceInfoCore::setOrganizerAddress(const QString &address) {
    if (address == m_organizerAddress)
        return;
    m_organizerAddress = address;
    emit organizerAddressChanged();
}

void ConferenceInfoCore::setOrganizerName(const QString &name) {
    if (name == m_organizerName)
        return;
    m_organizerName = name;
    emit organizerNameChanged();
}

void ConferenceInfoCore::setSubject(const QString &subject) {
    if (subject == m_subject)
        return;
    m_subject = subject;
    emit subjectChanged();
}

void ConferenceInfoCore::setDescription(const QString &description) {
    if (description == m_description)
        return;
    m_description = description;
    emit descriptionChanged();
}

void ConferenceInfoCore::setUri(const QString &uri) {
    if (uri == m_uri)
        return;
    m_uri = uri;
    emit uriChanged();
}

void ConferenceInfoCore::setHaveModel(bool haveModel) {
    if (haveModel == m_haveModel)
        return;
    m_haveModel = haveModel;
    emit haveModelChanged();
}

void ConferenceInfoCore::setIsScheduled(bool scheduled) {
    if (scheduled == m_isScheduled)
        return;
    m_isScheduled = scheduled;
    emit isScheduledChanged();
}

void ConferenceInfoCore::setIsEnded(bool ended) {
    if (ended == m_isEnded)
        return;
    m_isEnded = ended;
    emit isEndedChanged();
}

bool ConferenceInfoCore::computeIsEnded() const {
    // Judged at the moment of the call, while m_isEnded keeps its last value until setIsEnded. A
    // meeting ending at exactly this instant has not ended yet.
    return getEndDateTimeUtc() < QDateTime::currentDateTimeUtc();
}

void ConferenceInfoCore::enableInvite(bool enable) {
    if (enable == m_inviteEnabled)
        return;
    m_inviteEnabled = enable;
    emit inviteEnabledChanged();
}

void ConferenceInfoCore::setConferenceInfoState(TavrelEnums::ConferenceInfoState state) {
    if (state == m_conferenceInfoState)
        return;
    m_conferenceInfoState = state;
    emit conferenceInfoStateChanged();
}

void ConferenceInfoCore::setConferenceSchedulerState(TavrelEnums::ConferenceSchedulerState state) {
    if (state == m_conferenceSchedulerState)
        return;
    m_conferenceSchedulerState = state;
    emit conferenceSchedulerStateChanged();
}

int ConferenceInfoCore::getParticipantIndex(const QString &address) const {
    // The first match wins, and letter case counts, as the texts are compared as they stand.
    for (int i = 0; i < m_participants.size(); ++i)
        if (m_participants[i].toMap().value(kParticipantAddressKey).toString() == address)
            return i;
    return -1;
}

QString ConferenceInfoCore::getParticipantAddressAt(int index) const {
    if (index < 0 || index >= m_participants.size())
        return QString();
    return m_participants[index].toMap().value(kParticipantAddressKey).toString();
}

void ConferenceInfoCore::addParticipant(const QString &address) {
    Thread::mustBeInMainThread(log().arg(u"addParticipant(const QString &)"_s));
    if (getParticipantIndex(address) >= 0)
        return;
    m_participants << participantEntry(address, TavrelEnums::ParticipantRole::Listener);
    emit participantsChanged();
}

void ConferenceInfoCore::addParticipants(const QStringList &addresses) {
    Thread::mustBeInMainThread(log().arg(u"addParticipants(const QStringList &)"_s));
    bool added = false;
    // Each address is checked against the list as it grows, so a repeat within the argument is
    // dropped too: a, b, a adds a and b. One signal covers the whole batch, and none is sent when
    // nothing was new.
    for (const QString &address : addresses) {
        if (getParticipantIndex(address) >= 0)
            continue;
        m_participants << participantEntry(address, TavrelEnums::ParticipantRole::Listener);
        added = true;
    }
    if (added)
        emit participantsChanged();
}

void ConferenceInfoCore::removeParticipant(const QString &address) {
    const int index = getParticipantIndex(address);
    if (index < 0)
        return;
    m_participants.removeAt(index);
    emit participantsChanged();
}

void ConferenceInfoCore::removeParticipant(int index) {
    if (index < 0 || index >= m_participants.size())
        return;
    m_participants.removeAt(index);
    emit participantsChanged();
}

void ConferenceInfoCore::clearParticipants() {
    m_participants.clear();
    emit participantsChanged();
}

void ConferenceInfoCore::resetParticipants(const QStringList &addresses) {
    Thread::mustBeInMainThread(log().arg(u"resetParticipants(const QStringList &)"_s));
    // The signal waits until the list is refilled, so its receivers do not see it empty in
    // between. Unlike addParticipants, repeats are kept.
    m_participants.clear();
    for (const QString &address : addresses)
        m_participants << participantEntry(address, TavrelEnums::ParticipantRole::Listener);
    emit participantsChanged();
}

void ConferenceInfoCore::resetParticipants(const QVariantList &entries) {
    // Takes the entries whole, so the roles and names in them survive; reset relies on this.
    m_participants = entries;
    emit participantsChanged();
}

QString ConferenceInfoCore::getStartEndDateString() const {
    const QLocale locale;
    // The letter h is an hour code in Qt date formats, so the literal h is appended outside the
    // format. From Tuesday 23:00 to Wednesday 01:00 the text is "Tue 3 Jun - 23h - Wed 4 Jun -
    // 01h".
    const QString dayAndHour = u"ddd d MMM - hh"_s;
    const bool sameDay = Utils::datesAreEqual(m_dateTime.date(), m_endDateTime.date());
    return locale.toString(m_dateTime, dayAndHour) + u"h - "_s +
           locale.toString(m_endDateTime, sameDay ? u"hh"_s : dayAndHour) + u"h"_s;
}

bool ConferenceInfoCore::isAllDayConf() const {
    const QTime start = m_dateTime.time();
    const QTime end = m_endDateTime.time();
    // Seconds are ignored. A meeting without valid dates gives false, since Qt returns -1 as the
    // hour of an invalid time.
    return start.hour() == 0 && start.minute() == 0 && end.hour() == 23 && end.minute() == 59;
}

void ConferenceInfoCore::reset(const ConferenceInfoCore &other) {
    // Start before duration, because the links run in between. From 10:00 to 11:00, taking over
    // 14:00 and 30 minutes first makes the duration -180 against the old end; setDuration(30) then
    // puts the end at 14:30. In the reverse order the new start would overwrite the duration just
    // taken.
    setDateTime(other.m_dateTime);
    setDuration(other.m_duration);
    setOrganizerAddress(other.m_organizerAddress);
    setOrganizerName(other.m_organizerName);
    setSubject(other.m_subject);
    setDescription(other.m_description);
    setUri(other.m_uri);
    resetParticipants(other.m_participants);
    setTimeZoneModel(other.m_timeZoneModel.get());
    // Has to follow setDateTime, whose link sets this flag from the validity of the start and
    // would override the value taken over.
    setIsScheduled(other.m_isScheduled);
    setIsEnded(other.m_isEnded);
    enableInvite(other.m_inviteEnabled);
    setConferenceInfoState(other.m_conferenceInfoState);
}

void ConferenceInfoCore::writeIntoModel(const std::shared_ptr<ConferenceInfoModel> &model) {
    Thread::mustBeInTavrelThread(u"ConferenceInfoCore::writeIntoModel()"_s);
    if (!model)
        return;
    // The local date and time read in the meeting's zone; an hour the zone skips moves forward,
    // a repeated one is its first occurrence.
    if (m_dateTime.isValid() && m_timeZoneModel) {
        // createDateTime takes hours and minutes only, so the rest is added afterwards:
        // 14:05:30.250 becomes 14:05 in the zone plus 30250 ms.
        const QTime time = m_dateTime.time();
        m_dateTime = Utils::createDateTime(m_dateTime.date(), time.hour(), time.minute(), m_timeZoneModel->getTimeZone())
                         .addMSecs(time.second() * 1000 + time.msec());
    }
    // An unscheduled meeting is written without a start, even when one is still stored here.
    model->setDateTime(m_isScheduled ? m_dateTime : QDateTime());
    model->setDuration(m_duration);
    model->setSubject(m_subject);
    model->enableInvite(m_inviteEnabled);
    // An empty organizer leaves the one the model already has.
    if (!m_organizerAddress.isEmpty()) {
        model->setOrganizer(m_organizerAddress);
        qDebug().noquote() << log().arg(u"Use of %1"_s.arg(m_organizerAddress));
    } else {
        qDebug().noquote() << log().arg(u"Use of %1"_s.arg(model->getOrganizerAddress()));
    }
    model->setDescription(m_description);
    std::list<std::shared_ptr<tavrel::ParticipantInfo>> infos;
    for (const QVariant &entry : std::as_const(m_participants)) {
        // Text that cannot be read as an address is left out of the saved list; the other
        // participants are still written.
        auto address = ToolModel::interpretUrl(entry.toMap().value(kParticipantAddressKey).toString());
        if (!address)
            continue;
        address->clean();
        // Made from the address alone: the role and name held in the entry are not passed on.
        infos.push_back(tavrel::Factory::get()->createParticipantInfo(address));
    }
    model->setParticipantInfos(infos);
}

void ConferenceInfoCore::writeFromModel(const std::shared_ptr<ConferenceInfoModel> &model) {
    Thread::mustBeInTavrelThread(u"ConferenceInfoCore::writeFromModel()"_s);
    if (!model)
        return;
    // Fields are assigned directly, so no signal is sent and no link runs. The stored end keeps
    // its earlier value, which reset does not read: it takes start and duration and lets the links
    // derive the end.
    m_dateTime = model->getDateTime();
    m_duration = model->getDuration();
    m_subject = model->getSubject();
    m_organizerName = model->getOrganizerName();
    m_organizerAddress = model->getOrganizerAddress();
    m_description = model->getDescription();
    m_participants.clear();
    for (const auto &info : model->getParticipantInfos()) {
        if (!info)
            continue;
        QVariantMap entry = participantEntry(meetingUriOnly(info->getAddress()), TavrelEnums::ParticipantRole::Listener);
        entry.insert(kParticipantNameKey, participantContactName(info->getAddress()));
        m_participants << entry;
    }
}
