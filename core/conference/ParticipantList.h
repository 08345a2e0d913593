// The participants of the conference of a call, the local one included, and the invitations made into it; GUI thread.
#pragma once

#include "core/conference/ParticipantCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QHash>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>

class CallGui;
class ConferenceCore;
class CoreModel;
class ParticipantGui;

// Rows are read again as a whole in the SDK thread on every participant event of the followed
// conference; rows built for a conference no longer followed are dropped. An invited address
// shows at once as a placeholder row that stays until the party joins, the conference tells the
// invitation failed (ConferenceCore::invitationFailed: the gate, the update policy, the party)
// or 30 s pass without an answer, which invitationFailed tells. Owned by its proxy.
class ParticipantList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    // Taking a row out by itself leaves the conference unasked: outside, remove is the
    // participant's removal below.
    using ListProxy::remove;

public:
    // How long an invitation waits for the party before its row goes.
    static constexpr int InvitationSeconds = 30;

    static QSharedPointer<ParticipantList> create();
    explicit ParticipantList(QObject *parent = nullptr);
    ~ParticipantList() override;
    void setSelf(QSharedPointer<ParticipantList> me);

    CallGui *getCurrentCall() const { return m_currentCall; }
    void setCurrentCall(CallGui *call);
    void setConferenceCore(const QSharedPointer<ConferenceCore> &conference);
    // The followed conference is hosted by a focus, the only kind that has admin rights to
    // give: a conference hosted here (no conference address) offers none.
    bool adminRightsOffered() const;

    // The duplicate test (against the rows and the invitations on their way) and, in a running
    // conference, the invitation run as one SDK-thread job; nothing blocks here.
    void addAddress(const QString &address);
    // Asks the conference to remove the participant of the row with that address.
    Q_INVOKABLE void remove(ParticipantCore *participant);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void lUpdateParticipants();
    void lSetParticipantAdminStatus(ParticipantCore *participant, bool status);
    void currentCallChanged();
    void adminRightsOfferedChanged();
    // Nobody answered the invitation of that address (as given) in time; the reason in the
    // user's words.
    void invitationFailed(const QString &address, const QString &reason);

private:
    struct Invitation {
        QSharedPointer<ParticipantCore> placeholder;
        QString uri; // the address the SDK read, URI only; empty until known
        QTimer *timer = nullptr;
    };
    void rebuild();
    void setAdminStatus(ParticipantCore *participant, bool status);
    void placeInvitation(const QString &address, const QString &uri, bool running);
    void failInvitation(const QString &address);
    void dropInvitations();
    // The rows' addresses and those of the invitations on their way.
    QStringList knownAddresses() const;
    // The conference told a failed invitation: its row goes (the conference's own signal tells the user).
    void onConferenceInvitationFailed(const QString &uri);

    QPointer<CallGui> m_currentCall;
    QPointer<QObject> m_currentCallCore;
    QMetaObject::Connection m_callConnection;
    QSharedPointer<ConferenceCore> m_conference;
    QSharedPointer<SafeConnection<ParticipantList, CoreModel>> m_modelConnection;
    // Bumped by each change of conference: work for an earlier one is dropped.
    quint64 m_conferenceEpoch = 0;
    // By the address as given; texts on their way to the duplicate test too (no entry yet).
    QHash<QString, Invitation> m_invitations;
    QStringList m_checking;
    mutable HandedOutHandles<ParticipantGui> m_handles;
};
