/*
 * Edits a meeting record and passes it to the scheduler. Setters write straight into the held
 * record and emit a change signal; the scheduler sees the edits once updateConferenceInfo hands
 * the record over. Its state changes come back through onSchedulerStateChanged, which swaps the
 * record for a clone of the scheduler's and, at Ready, sends the invitations if they are enabled.
 * Cancelling needs an attached scheduler, while deleting goes to the core directly.
 */
#include "ConferenceInfoModel.h"

#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/ChatParams.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceInfoModel)

namespace {
// Null when there is no CoreModel or it has no core, so callers test the result before use.
std::shared_ptr<tavrel::Core> meetingSdkCore() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}
} // namespace

// The parent is dropped, not passed to QObject: a parent would delete an object that a shared
// pointer already owns.
ConferenceInfoModel::ConferenceInfoModel(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo,
                                         QObject *parent)
    : m_conferenceInfo(conferenceInfo) {
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(getClassName());
}

ConferenceInfoModel::~ConferenceInfoModel() {
    Thread::mustBeInTavrelThread(u"~ConferenceInfoModel"_s);
    // The scheduler is shared through getConferenceScheduler and may outlive this object, so it is
    // unhooked here and not left to its own destruction.
    if (m_conferenceSchedulerModel) {
        disconnect(m_stateConnection);
        disconnect(m_invitationsConnection);
        m_conferenceSchedulerModel->removeListener();
    }
}

void ConferenceInfoModel::setConferenceScheduler(const std::shared_ptr<ConferenceSchedulerModel> &model) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::setConferenceScheduler(model)"_s));
    // Setting the same scheduler again must not connect its signals twice, which would send the
    // invitations twice. It also makes null on null a no-op: a meeting that had no scheduler is
    // not deleted by it.
    if (model == m_conferenceSchedulerModel)
        return;
    if (m_conferenceSchedulerModel) {
        // The handler must never run for a scheduler replaced or detached.
        disconnect(m_stateConnection);
        disconnect(m_invitationsConnection);
        m_conferenceSchedulerModel->removeListener();
    }
    // Assigned before the null branch, so handlers of conferenceInfoDeleted already find no
    // scheduler here.
    m_conferenceSchedulerModel = model;
    if (!model) {
        deleteConferenceInfo();
        return;
    }
    // Direct, so the record is already replaced when the scheduler's emit returns. The handle is
    // kept so that this one connection can be cut later.
    m_stateConnection = connect(model.get(), &ConferenceSchedulerModel::stateChanged, this,
                                &ConferenceInfoModel::onSchedulerStateChanged, Qt::DirectConnection);
    m_invitationsConnection =
        connect(model.get(), &ConferenceSchedulerModel::invitationsSent, this, &ConferenceInfoModel::invitationsSent);
    // Comes after both connections, so that a signal following from it finds its receivers in
    // place.
    model->setSelf(model);
}

// The record is refreshed first and the signal emitted last, so receivers that read this model see
// the scheduler's data. With no record from the scheduler the present one stays. A pointer taken
// earlier from getConferenceInfo still refers to the old record after the swap.
void ConferenceInfoModel::onSchedulerStateChanged(tavrel::ConferenceScheduler::State state) {
    if (const auto info = m_conferenceSchedulerModel ? m_conferenceSchedulerModel->getConferenceInfo() : nullptr)
        m_conferenceInfo = info->clone();
    // Tested at each Ready, so a later update that brings the scheduler back to Ready sends
    // invitations again unless enableInvite(false) came before.
    if (state == tavrel::ConferenceScheduler::State::Ready && m_inviteEnabled)
        sendInvitations();
    emit schedulerStateChanged(state);
}

// Builds the parameters of the chat that carries the invitations and hands them to the SDK
// scheduler. Each early return is silent: no invitationsSent follows from it.
void ConferenceInfoModel::sendInvitations() {
    const auto core = meetingSdkCore();
    const auto scheduler = m_conferenceSchedulerModel ? m_conferenceSchedulerModel->getMonitor() : nullptr;
    if (!core || !scheduler)
        return;
    auto params = core->createConferenceParams(nullptr);
    if (!params)
        return;
    params->enableChat(true);
    params->enableGroup(false);
    // The invitations go out from the account that schedules the meeting, which need not be the
    // core's default one.
    params->setAccount(scheduler->getAccount());
    params->setSubject("Meeting invitation");
    const auto chatParams = params->getChatParams();
    if (!chatParams)
        return;
    chatParams->deactivateEphemeral();
    // Backend and security level are chosen as a pair: end-to-end encryption goes with the
    // server-based backend, and the basic backend with no encryption. Change one only together
    // with the other.
    if (ToolModel::isEndToEndEncryptedChatAvailable()) {
        chatParams->setBackend(tavrel::ChatParams::Backend::ServerBased);
        params->setSecurityLevel(tavrel::Conference::SecurityLevel::EndToEnd);
    } else {
        chatParams->setBackend(tavrel::ChatParams::Backend::Basic);
        params->setSecurityLevel(tavrel::Conference::SecurityLevel::None);
    }
    scheduler->sendInvitations(params);
}

void ConferenceInfoModel::setDateTime(const QDateTime &date) {
    // Whole seconds are stored: 1700000000999 ms becomes 1700000000.
    m_conferenceInfo->setDateTime(date.isValid() ? time_t(date.toMSecsSinceEpoch() / 1000) : time_t(-1));
    // The signal carries the caller's value with its milliseconds, so getDateTime may return a
    // slightly different time.
    emit dateTimeChanged(date);
}

QDateTime ConferenceInfoModel::getDateTime() const {
    Thread::mustBeInTavrelThread(log().arg(u"QDateTime ConferenceInfoModel::getDateTime() const"_s));
    const time_t seconds = m_conferenceInfo->getDateTime();
    // -1 is how an invalid start is stored: it reads back as no start, not as 1969.
    if (seconds == time_t(-1))
        return QDateTime();
    // Widened before multiplying: 1700000000 * 1000 would overflow a 32-bit time_t.
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds) * 1000);
}

void ConferenceInfoModel::setDuration(int minutes) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::setDuration(int)"_s));
    m_conferenceInfo->setDuration(minutes);
    emit durationChanged(minutes);
}

int ConferenceInfoModel::getDuration() const {
    Thread::mustBeInTavrelThread(log().arg(u"int ConferenceInfoModel::getDuration() const"_s));
    return m_conferenceInfo->getDuration();
}

void ConferenceInfoModel::setOrganizer(const QString &organizer) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::setOrganizer(const QString &)"_s));
    const auto address = ToolModel::interpretUrl(organizer);
    if (!address)
        return;
    m_conferenceInfo->setOrganizer(address);
    // Passes on the text as it was given, not the address it was read as; getOrganizerAddress
    // gives the latter.
    emit organizerChanged(organizer);
}

QString ConferenceInfoModel::getOrganizerAddress() const {
    const auto organizer = m_conferenceInfo->getOrganizer();
    // The URI alone, without display name; an empty string when the record has no organizer.
    return organizer ? Utils::coreStringToAppString(organizer->asStringUriOnly()) : QString();
}

QString ConferenceInfoModel::getOrganizerName() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString ConferenceInfoModel::getOrganizerName() const"_s));
    return ToolModel::getDisplayName(m_conferenceInfo->getOrganizer());
}

void ConferenceInfoModel::setSubject(const QString &subject) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::setSubject(const QString &)"_s));
    m_conferenceInfo->setSubject(Utils::appStringToCoreString(subject));
    emit subjectChanged(subject);
}

QString ConferenceInfoModel::getSubject() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString ConferenceInfoModel::getSubject() const"_s));
    return Utils::coreStringToAppString(m_conferenceInfo->getSubject());
}

void ConferenceInfoModel::setDescription(const QString &description) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::setDescription(const QString &)"_s));
    m_conferenceInfo->setDescription(Utils::appStringToCoreString(description));
    emit descriptionChanged(description);
}

QString ConferenceInfoModel::getDescription() const {
    Thread::mustBeInTavrelThread(log().arg(u"QString ConferenceInfoModel::getDescription() const"_s));
    return Utils::coreStringToAppString(m_conferenceInfo->getDescription());
}

void ConferenceInfoModel::setParticipantInfos(const std::list<std::shared_ptr<tavrel::ParticipantInfo>> &infos) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::setParticipantInfos(infos)"_s));
    m_conferenceInfo->setParticipantInfos(infos);
    emit participantsChanged();
}

std::list<std::shared_ptr<tavrel::ParticipantInfo>> ConferenceInfoModel::getParticipantInfos() const {
    Thread::mustBeInTavrelThread(log().arg(u"ConferenceInfoModel::getParticipantInfos() const"_s));
    return m_conferenceInfo->getParticipantInfos();
}

tavrel::ConferenceInfo::State ConferenceInfoModel::getState() const {
    Thread::mustBeInTavrelThread(log().arg(u"ConferenceInfoModel::getState() const"_s));
    return m_conferenceInfo->getState();
}

void ConferenceInfoModel::enableInvite(bool enable) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::enableInvite(bool)"_s));
    // Unlike the record's setters, which emit even for an equal value, this one signals real
    // changes only.
    if (m_inviteEnabled == enable)
        return;
    m_inviteEnabled = enable;
    emit inviteEnabledChanged(enable);
}

// Does nothing without a scheduler: the edits then stay in the local record.
void ConferenceInfoModel::updateConferenceInfo() {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::updateConferenceInfo()"_s));
    if (m_conferenceSchedulerModel)
        m_conferenceSchedulerModel->setInfo(m_conferenceInfo);
}

void ConferenceInfoModel::cancelConference() {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::cancelConference()"_s));
    if (!m_conferenceSchedulerModel)
        return;
    m_conferenceSchedulerModel->cancelConference(m_conferenceInfo);
    // Emitted as soon as the request is handed over; the scheduler's own progress arrives
    // separately through schedulerStateChanged.
    emit conferenceInfoCanceled();
}

void ConferenceInfoModel::deleteConferenceInfo() {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceInfoModel::deleteConferenceInfo()"_s));
    if (const auto core = meetingSdkCore())
        core->deleteConferenceInformation(m_conferenceInfo);
    // Emitted even when there was no core to delete from, so receivers can let go of the meeting
    // in either case.
    emit conferenceInfoDeleted();
}
