// One meeting as the UI sees it: start, end, duration, time zone, organizer, texts, address,
// participants and states, each a copy of its own that saving writes into the SDK-thread model;
// GUI thread once made.
#pragma once

#include "core/timezone/TimeZoneModel.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVariantList>

#include <list>
#include <memory>

class ConferenceInfoModel;
class CoreModel;

namespace tavrel {
class Address;
class ConferenceInfo;
} // namespace tavrel

// Built from the SDK's conference information (with a model over it, in the SDK thread) or new
// (no model until its first save). The links between start, end and duration run inside the
// setters: a new start keeps the stored end (the duration follows), a new end changes the
// duration, a new duration moves the end. A copy (the copy constructor) is a plain carrier of
// values between the threads for save and undo: no model, no links.
class ConferenceInfoCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(TimeZoneModel *timeZoneModel READ getTimeZoneModelPointer WRITE setTimeZoneModel NOTIFY timeZoneModelChanged)
    Q_PROPERTY(QDateTime dateTime READ getDateTimeSystem WRITE setDateTime NOTIFY dateTimeChanged)
    Q_PROPERTY(QDateTime endDateTime READ getEndDateTime WRITE setEndDateTime NOTIFY endDateTimeChanged)
    Q_PROPERTY(QDateTime dateTimeUtc READ getDateTimeUtc NOTIFY dateTimeChanged)
    Q_PROPERTY(QString startEndDateString READ getStartEndDateString NOTIFY dateTimeChanged)
    Q_PROPERTY(int duration READ getDuration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QString organizerAddress READ getOrganizerAddress WRITE setOrganizerAddress NOTIFY organizerAddressChanged)
    Q_PROPERTY(QString organizerName READ getOrganizerName WRITE setOrganizerName NOTIFY organizerNameChanged)
    Q_PROPERTY(QString subject READ getSubject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString description READ getDescription WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString uri READ getUri NOTIFY uriChanged)
    Q_PROPERTY(bool haveModel READ getHaveModel NOTIFY haveModelChanged)
    Q_PROPERTY(bool isScheduled READ isScheduled WRITE setIsScheduled NOTIFY isScheduledChanged)
    Q_PROPERTY(bool isEnded READ isEnded WRITE setIsEnded NOTIFY isEndedChanged)
    Q_PROPERTY(bool inviteEnabled READ inviteEnabled WRITE enableInvite NOTIFY inviteEnabledChanged)
    Q_PROPERTY(int participantCount READ getParticipantCount NOTIFY participantsChanged)
    Q_PROPERTY(QVariantList participants READ getParticipants NOTIFY participantsChanged)
    Q_PROPERTY(TavrelEnums::ConferenceInfoState state READ getConferenceInfoState NOTIFY conferenceInfoStateChanged)
    Q_PROPERTY(TavrelEnums::ConferenceSchedulerState schedulerState READ getConferenceSchedulerState NOTIFY
                   conferenceSchedulerStateChanged)

public:
    // From the information (SDK thread; moved to the GUI thread), or a new meeting for null.
    // Deleted later; never owned by QML.
    static QSharedPointer<ConferenceInfoCore> create(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo);
    explicit ConferenceInfoCore(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo, QObject *parent = nullptr);
    // A working copy (see the class comment).
    ConferenceInfoCore(const ConferenceInfoCore &other);
    ~ConferenceInfoCore() override;

    // Wiring to the model, or to the core owner for a new meeting; nothing for null.
    void setSelf(QSharedPointer<ConferenceInfoCore> me);
    // Takes the other's values through the setters (links included); the model, the
    // connections, haveModel and the scheduler state stay.
    void reset(const ConferenceInfoCore &other);

    // SDK thread, on working copies: writeIntoModel gives the start the meeting's zone first.
    void writeIntoModel(const std::shared_ptr<ConferenceInfoModel> &model);
    void writeFromModel(const std::shared_ptr<ConferenceInfoModel> &model);

    std::shared_ptr<ConferenceInfoModel> getModel() const { return m_model; }

    TimeZoneModel *getTimeZoneModelPointer() const { return m_timeZoneModel.get(); }
    QSharedPointer<TimeZoneModel> getTimeZoneModel() const { return m_timeZoneModel; }
    // Kept when equal in name, country, offsets and zone; otherwise a new object of the
    // meeting's own over the argument's zone. A null argument keeps the meeting's zone.
    void setTimeZoneModel(TimeZoneModel *model);
    QDateTime getDateTimeSystem() const { return m_dateTime; }
    QDateTime getDateTimeUtc() const;
    void setDateTime(const QDateTime &date);
    // Start + duration.
    QDateTime getEndDateTime() const;
    QDateTime getEndDateTimeUtc() const;
    // Sets the stored end.
    void setEndDateTime(const QDateTime &date);
    int getDuration() const { return m_duration; }
    void setDuration(int minutes);
    QString getOrganizerAddress() const { return m_organizerAddress; }
    void setOrganizerAddress(const QString &address);
    QString getOrganizerName() const { return m_organizerName; }
    void setOrganizerName(const QString &name);
    QString getSubject() const { return m_subject; }
    void setSubject(const QString &subject);
    QString getDescription() const { return m_description; }
    void setDescription(const QString &description);
    QString getUri() const { return m_uri; }
    void setUri(const QString &uri);
    bool getHaveModel() const { return m_haveModel; }
    void setHaveModel(bool haveModel);
    bool isScheduled() const { return m_isScheduled; }
    void setIsScheduled(bool scheduled);
    bool isEnded() const { return m_isEnded; }
    void setIsEnded(bool ended);
    bool computeIsEnded() const;
    bool inviteEnabled() const { return m_inviteEnabled; }
    void enableInvite(bool enable);
    TavrelEnums::ConferenceInfoState getConferenceInfoState() const { return m_conferenceInfoState; }
    void setConferenceInfoState(TavrelEnums::ConferenceInfoState state);
    TavrelEnums::ConferenceSchedulerState getConferenceSchedulerState() const { return m_conferenceSchedulerState; }
    void setConferenceSchedulerState(TavrelEnums::ConferenceSchedulerState state);

    // Entries {"address": text, "role": TavrelEnums::ParticipantRole}, compared by address, exactly.
    QVariantList getParticipants() const { return m_participants; }
    int getParticipantCount() const { return int(m_participants.size()); }
    Q_INVOKABLE void addParticipant(const QString &address);
    Q_INVOKABLE void addParticipants(const QStringList &addresses);
    Q_INVOKABLE void removeParticipant(const QString &address);
    // Outside 0..count-1 nothing happens.
    Q_INVOKABLE void removeParticipant(int index);
    Q_INVOKABLE QString getParticipantAddressAt(int index) const;
    Q_INVOKABLE void clearParticipants();
    Q_INVOKABLE void resetParticipants(const QStringList &addresses);
    void resetParticipants(const QVariantList &entries);
    Q_INVOKABLE int getParticipantIndex(const QString &address) const;

    // "Tue 3 Jun - 14h - 15h": hours only, the end's day when it falls on another date.
    Q_INVOKABLE QString getStartEndDateString() const;
    // 00:00 to 23:59, whatever the dates.
    Q_INVOKABLE bool isAllDayConf() const;

    // A new meeting is created, a stored one updated; refused (saveFailed with a message) when
    // the meeting is not scheduled, or, for a new one, when the default account is not
    // registered.
    Q_INVOKABLE void save();
    // The stored values again; nothing without a model.
    Q_INVOKABLE void undo();
    // Writes conference.ics and opens it; a meeting without a valid start and end, or a file
    // that cannot be written, is said to the user instead.
    Q_INVOKABLE void exportConferenceToICS() const;

signals:
    void dateTimeChanged();
    void endDateTimeChanged();
    void durationChanged();
    void organizerAddressChanged();
    void organizerNameChanged();
    void subjectChanged();
    void descriptionChanged();
    void participantsChanged();
    void uriChanged();
    void haveModelChanged();
    void isScheduledChanged();
    void isEndedChanged();
    void inviteEnabledChanged();
    void conferenceInfoStateChanged();
    void conferenceSchedulerStateChanged();
    void timeZoneModelChanged();
    void saveFailed();
    void dataSaved();
    void invitationsSent();
    void removed(ConferenceInfoCore *confInfo);
    void lCancelCreation();
    void lCancelConferenceInfo();
    void lDeleteConferenceInfo();
    // The invitations of these participants did not arrive (their addresses, URI only).
    void invitationsFailed(const QStringList &addresses);

public slots:
    virtual void onInvitationsSent(const std::list<std::shared_ptr<tavrel::Address>> &failedInvitations);

private:
    void connectLinks();
    void wireModel(const QSharedPointer<ConferenceInfoCore> &me);
    void saveNew(ConferenceInfoCore *copy);
    void saveStored(ConferenceInfoCore *copy);
    // SDK thread: the new meeting's model, or null (with the popup and saveFailed) when the
    // default account is not registered.
    std::shared_ptr<ConferenceInfoModel> prepareNewModel(const QString &uri, QString *organizerAddress);
    int minutesToStoredEnd() const;

    std::shared_ptr<ConferenceInfoModel> m_model;
    QSharedPointer<SafeConnection<ConferenceInfoCore, ConferenceInfoModel>> m_modelConnection;
    QSharedPointer<SafeConnection<ConferenceInfoCore, CoreModel>> m_coreConnection;
    QDateTime m_dateTime;
    QDateTime m_endDateTime;
    int m_duration = 60;
    QString m_organizerAddress;
    QString m_organizerName;
    QString m_subject;
    QString m_description;
    QString m_uri;
    QVariantList m_participants;
    QSharedPointer<TimeZoneModel> m_timeZoneModel;
    TavrelEnums::ConferenceSchedulerState m_conferenceSchedulerState = TavrelEnums::ConferenceSchedulerState::Idle;
    TavrelEnums::ConferenceInfoState m_conferenceInfoState = TavrelEnums::ConferenceInfoState::New;
    bool m_haveModel = false;
    bool m_isScheduled = true;
    bool m_isEnded = false;
    bool m_inviteEnabled = true;
    // lCancelCreation asked before the model was attached: nothing is made.
    bool m_cancelCreationPending = false;
    // From the model's attachment until the scheduler has the meeting (dataSaved).
    bool m_creating = false;
    // Our own pointer (set by setSelf), to wire the model a first save attached.
    QWeakPointer<ConferenceInfoCore> m_me;
    QList<QMetaObject::Connection> m_modelWiring;
};
