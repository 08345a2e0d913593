/*
 * Forwards meeting requests to the wrapped SDK scheduler and turns its listener callbacks into Qt
 * signals. The constructor binds the scheduler to an account, so that is settled before setInfo or
 * cancelConference can be called here. Those two return nothing; what the scheduler reports back
 * arrives through stateChanged and invitationsSent. With a null scheduler, requests do nothing and
 * reads give null or an empty string.
 */
#include "ConferenceSchedulerModel.h"

#include "model/core/CoreModel.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceSchedulerModel)

ConferenceSchedulerModel::ConferenceSchedulerModel(const std::shared_ptr<tavrel::ConferenceScheduler> &scheduler,
                                                   QObject *parent)
    : ::Listener<tavrel::ConferenceScheduler, tavrel::ConferenceSchedulerListener>(scheduler) {
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(getClassName());
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    // The default account is read once, here; this class does not follow a later change of
    // default. Without a core the account is set to null, replacing whatever the scheduler had.
    if (m_monitor)
        m_monitor->setAccount(core ? core->getDefaultAccount() : nullptr);
}

ConferenceSchedulerModel::~ConferenceSchedulerModel() {
    Thread::mustBeInTavrelThread(u"~ConferenceSchedulerModel"_s);
}

std::shared_ptr<const tavrel::ConferenceInfo> ConferenceSchedulerModel::getConferenceInfo() const {
    return m_monitor ? m_monitor->getInfo() : nullptr;
}

void ConferenceSchedulerModel::setInfo(const std::shared_ptr<tavrel::ConferenceInfo> &info) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceSchedulerModel::setInfo(info)"_s));
    if (m_monitor)
        m_monitor->setInfo(info);
}

void ConferenceSchedulerModel::cancelConference(const std::shared_ptr<tavrel::ConferenceInfo> &info) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceSchedulerModel::cancelConference(info)"_s));
    if (m_monitor)
        m_monitor->cancelConference(info);
}

QString ConferenceSchedulerModel::getUri() {
    Thread::mustBeInTavrelThread(log().arg(u"QString ConferenceSchedulerModel::getUri()"_s));
    const auto info = getConferenceInfo();
    // A scheduler may hold a record that has no address yet, so both steps are tested before
    // asString is called.
    const auto uri = info ? info->getUri() : nullptr;
    return uri ? Utils::coreStringToAppString(uri->asString()) : QString();
}

void ConferenceSchedulerModel::onStateChanged(const std::shared_ptr<tavrel::ConferenceScheduler> &,
                                              tavrel::ConferenceScheduler::State state) {
    emit stateChanged(state);
}

void ConferenceSchedulerModel::onInvitationsSent(const std::shared_ptr<tavrel::ConferenceScheduler> &,
                                                 const std::list<std::shared_ptr<tavrel::Address>> &failedInvitations) {
    // The signal takes the list by value, so a slot that runs later does not depend on the
    // callback's reference.
    emit invitationsSent(failedInvitations);
}
