// One entry of the call history as the screens show it, built once from its SDK call log in the
// SDK thread and then owned by the GUI thread; it follows the contact book and the favourite
// star, and removes its own call log with the outcome and drop journal stored about the call.
#pragma once

#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"

#include <QPointer>
#include "model/dnd/HistoryFavorite.h"
#include "model/history/CallAttempts.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/CallLog.h"
#include "sdk/Friend.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>
#include <optional>

class CallHistoryModel;
class CoreModel;
class FriendModel;

class CallHistoryCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString remoteNumber READ remoteNumber WRITE setRemoteNumber NOTIFY displayNameChanged)
    Q_PROPERTY(QString remoteAddress READ remoteAddress CONSTANT)
    Q_PROPERTY(bool isOutgoing READ isOutgoing CONSTANT)
    Q_PROPERTY(bool isMissed READ isMissed CONSTANT)
    Q_PROPERTY(bool isDnd READ isDnd CONSTANT)
    Q_PROPERTY(bool canFavorite READ canFavorite CONSTANT)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY isFavoriteChanged)
    Q_PROPERTY(bool isConference READ isConference CONSTANT)
    Q_PROPERTY(bool hasChat READ hasChat CONSTANT)
    Q_PROPERTY(ConferenceInfoGui *conferenceInfo READ getConferenceInfoGui CONSTANT)
    Q_PROPERTY(QDateTime date READ date CONSTANT)
    Q_PROPERTY(TavrelEnums::CallStatus status READ status CONSTANT)
    Q_PROPERTY(int duration READ getDuration NOTIFY durationChanged)
    Q_PROPERTY(bool isNotConnected READ isNotConnected CONSTANT)
    Q_PROPERTY(bool invalidNumber READ invalidNumber CONSTANT)
    Q_PROPERTY(int outcomeReason READ outcomeReason CONSTANT)
    // The words for why the attempt failed ("Busy", "Not found", "Invalid number" ...), as the call
    // window gave them; "" for any other entry.
    Q_PROPERTY(QString outcomeText READ outcomeText CONSTANT)
    // What became of a voicemail message dropped into the call ("Voicemail dropped", ...); empty
    // when none was, read from the drop's journal when the entry is made.
    Q_PROPERTY(QString voicemailDropText READ voicemailDropText CONSTANT)
    Q_PROPERTY(int attemptCount READ attemptCount WRITE setAttemptCount NOTIFY attemptCountChanged)

public:
    // SDK thread: builds the entry, wires it (setSelf) and moves it to the application's thread.
    static QSharedPointer<CallHistoryCore> create(const std::shared_ptr<tavrel::CallLog> &callLog);
    // SDK thread only; use create().
    explicit CallHistoryCore(const std::shared_ptr<tavrel::CallLog> &callLog);
    ~CallHistoryCore() override;

    // Once, by create(), in the SDK thread: the bridges and the contact and star followers.
    void setSelf(QSharedPointer<CallHistoryCore> me);

    std::shared_ptr<CallHistoryModel> getModel() const { return m_model; }
    // A new handle on every call; null without a meeting.
    ConferenceInfoGui *getConferenceInfoGui() const;

    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    QString remoteNumber() const { return m_remoteNumber; }
    void setRemoteNumber(const QString &number);
    QString remoteAddress() const { return m_remoteAddress; }
    QString callId() const { return m_callId; }
    bool isOutgoing() const { return m_isOutgoing; }
    bool isMissed() const { return m_isMissed; }
    bool isDnd() const { return m_isDnd; }
    bool canFavorite() const { return m_canFavorite; }
    bool isFavorite() const { return m_isFavorite; }
    // GUI thread; never sets the star of an entry that cannot be starred.
    void setIsFavorite(bool favorite);
    bool isConference() const { return m_isConference; }
    bool hasChat() const { return m_hasChat; }
    QDateTime date() const { return m_date; }
    TavrelEnums::CallStatus status() const { return m_status; }
    int getDuration() const { return m_duration; }
    bool isNotConnected() const { return m_classification.notConnected; }
    bool invalidNumber() const { return m_classification.invalidNumber; }
    int outcomeReason() const { return int(m_classification.outcomeReason); }
    QString outcomeText() const {
        return CallHistory::reasonText(m_classification.outcomeReason, m_classification.invalidNumber);
    }
    QString voicemailDropText() const { return m_voicemailDropText; }
    // An entry that shows a failed attempt (its dialled number, never a contact's name).
    bool isOutcomeRow() const { return m_classification.notConnected || m_classification.invalidNumber; }
    const CallHistory::Snapshot &snapshot() const { return m_snapshot; }
    int attemptCount() const { return m_attemptCount; }
    void setAttemptCount(int count);

    // The contact matching the remote party; read in the SDK thread, written in the GUI thread.
    std::shared_ptr<FriendModel> friendModel() const;

    // Removes the call log and what is stored about the call: `removed` once the log is gone,
    // `removeFailed` when the SDK kept it (the row stays).
    Q_INVOKABLE void remove();

    // SDK thread: a contact was removed from the contact book.
    void onRemoved(const std::shared_ptr<tavrel::Friend> &contact);

signals:
    void attemptCountChanged();
    // Never emitted: the duration is fixed.
    void durationChanged(int duration);
    void displayNameChanged();
    void friendUpdated();
    void isFavoriteChanged();
    // QML's request to star (true) or unstar the number.
    void lSetFavorite(bool favorite);
    void removed();
    void removeFailed();

private:
    void setFriendModel(std::shared_ptr<FriendModel> contact);
    // SDK thread: attaches a contact whose SIP address weakly equals the remote party.
    void matchContact(const std::shared_ptr<tavrel::Friend> &contact);
    // SDK thread: the current contact's full name goes to the GUI thread.
    void refreshName();
    // SDK thread: the star as the contact book holds it, leaving out a removed contact.
    void refreshFavorite(const std::shared_ptr<tavrel::Friend> &excluded);
    // GUI thread: presents the party again under the contact's name.
    void presentWithContactName(const QString &contactName);
    void connectNameRefresh(const std::shared_ptr<FriendModel> &contact);

    QString m_remoteAddress;
    QString m_remoteNumber;
    QString m_displayName;
    QDateTime m_date;
    bool m_isOutgoing = false;
    bool m_isMissed = false;
    bool m_isDnd = false;
    bool m_canFavorite = false;
    Dnd::HistoryFavorite m_historyFavorite;
    bool m_isFavorite = false;
    QString m_voicemailDropText;
    bool m_isConference = false;
    TavrelEnums::CallStatus m_status = TavrelEnums::CallStatus::Success;
    QString m_callId;
    CallHistory::Snapshot m_snapshot;
    CallHistory::Classification m_classification;
    int m_attemptCount = 0;
    int m_duration = 0;
    bool m_hasChat = false;
    std::shared_ptr<CallHistoryModel> m_model;
    // The meeting the call went to, when the SDK knew it; its handle is made on the first read.
    QSharedPointer<ConferenceInfoCore> m_conferenceInfo;
    mutable QPointer<ConferenceInfoGui> m_conferenceInfoGui;
    mutable QMutex m_friendMutex;
    std::shared_ptr<FriendModel> m_friendModel; // under m_friendMutex
    QSharedPointer<SafeConnection<CallHistoryCore, CallHistoryModel>> m_modelConnection;
    QSharedPointer<SafeConnection<CallHistoryCore, CoreModel>> m_coreModelConnection;
};
