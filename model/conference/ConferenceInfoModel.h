// The SDK side of one meeting: its record in Qt's types, and its scheduler, which sends the invitations once ready; SDK thread.
#pragma once

#include "model/conference/ConferenceSchedulerModel.h"
#include "tool/thread/AbstractObject.h"

#include "sdk/Address.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceScheduler.h"
#include "sdk/ParticipantInfo.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <list>
#include <memory>

// Made by the meeting object with the record; no listener of its own: SDK events reach it
// through its scheduler. Owned by a shared pointer whose deleter calls deleteLater.
class ConferenceInfoModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit ConferenceInfoModel(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo,
                                 QObject *parent = nullptr);
    ~ConferenceInfoModel() override;

    std::shared_ptr<tavrel::ConferenceInfo> getConferenceInfo() const { return m_conferenceInfo; }
    std::shared_ptr<ConferenceSchedulerModel> getConferenceScheduler() const { return m_conferenceSchedulerModel; }
    // Attaches, replaces or (null) detaches the scheduler; detaching deletes the meeting.
    void setConferenceScheduler(const std::shared_ptr<ConferenceSchedulerModel> &model);

    // An invalid date-time is stored as -1; milliseconds are dropped.
    void setDateTime(const QDateTime &date);
    // No start (-1 stored) reads back as an invalid date-time; otherwise the instant in local time.
    QDateTime getDateTime() const;
    void setDuration(int minutes);
    int getDuration() const;
    // Text that reads as no address leaves the organizer unchanged.
    void setOrganizer(const QString &organizer);
    QString getOrganizerAddress() const;
    QString getOrganizerName() const;
    void setSubject(const QString &subject);
    QString getSubject() const;
    void setDescription(const QString &description);
    QString getDescription() const;
    void setParticipantInfos(const std::list<std::shared_ptr<tavrel::ParticipantInfo>> &infos);
    std::list<std::shared_ptr<tavrel::ParticipantInfo>> getParticipantInfos() const;
    tavrel::ConferenceInfo::State getState() const;
    void enableInvite(bool enable);

    void updateConferenceInfo();
    void cancelConference();
    void deleteConferenceInfo();

signals:
    void dateTimeChanged(QDateTime date);
    void durationChanged(int duration);
    void organizerChanged(QString organizer);
    void subjectChanged(QString subject);
    void descriptionChanged(QString description);
    void participantsChanged();
    void conferenceInfoDeleted();
    void conferenceInfoCanceled();
    void schedulerStateChanged(tavrel::ConferenceScheduler::State state);
    void infoStateChanged(tavrel::ConferenceInfo::State state);
    void invitationsSent(std::list<std::shared_ptr<tavrel::Address>> failedInvitations);
    void inviteEnabledChanged(bool enable);

private:
    void onSchedulerStateChanged(tavrel::ConferenceScheduler::State state);
    void sendInvitations();

    std::shared_ptr<tavrel::ConferenceInfo> m_conferenceInfo;
    std::shared_ptr<ConferenceSchedulerModel> m_conferenceSchedulerModel;
    bool m_inviteEnabled = true;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_invitationsConnection;
};
