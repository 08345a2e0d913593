// The SDK side of one meeting scheduler: creates, updates and cancels a meeting and reports its states; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/Address.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceScheduler.h"
#include "sdk/ConferenceSchedulerListener.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>

// Made with the scheduler of the default account; registered as its listener by the meeting's
// information model (setConferenceScheduler). Owned by a shared pointer whose deleter calls
// deleteLater.
class ConferenceSchedulerModel : public ::Listener<tavrel::ConferenceScheduler, tavrel::ConferenceSchedulerListener>,
                                 public tavrel::ConferenceSchedulerListener,
                                 public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit ConferenceSchedulerModel(const std::shared_ptr<tavrel::ConferenceScheduler> &scheduler,
                                      QObject *parent = nullptr);
    ~ConferenceSchedulerModel() override;

    std::shared_ptr<tavrel::ConferenceScheduler> getMonitor() const { return m_monitor; }
    // The scheduler's record; null while it holds none.
    std::shared_ptr<const tavrel::ConferenceInfo> getConferenceInfo() const;
    // Creates the meeting on the server, or updates it when it has an address.
    void setInfo(const std::shared_ptr<tavrel::ConferenceInfo> &info);
    void cancelConference(const std::shared_ptr<tavrel::ConferenceInfo> &info);
    // The record's address in full; empty without a record or an address.
    QString getUri();

signals:
    void stateChanged(tavrel::ConferenceScheduler::State state);
    void invitationsSent(std::list<std::shared_ptr<tavrel::Address>> failedInvitations);

private:
    void onStateChanged(const std::shared_ptr<tavrel::ConferenceScheduler> &scheduler,
                        tavrel::ConferenceScheduler::State state) override;
    void onInvitationsSent(const std::shared_ptr<tavrel::ConferenceScheduler> &scheduler,
                           const std::list<std::shared_ptr<tavrel::Address>> &failedInvitations) override;
};
