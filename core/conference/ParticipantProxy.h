// The participants of a call's conference, the local participant last, for the participant list; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: rows from the conference object's participants
// and its local participant, rebuilt whenever the conference reports a change; requests go to
// the conference object. The conferences issue completes it behind the same operations.
#pragma once

#include "core/call/CallGui.h"
#include "core/conference/ParticipantRows.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

class ConferenceCore;
class ParticipantCore;

class ParticipantProxy : public ParticipantRows {
    Q_OBJECT
    // The list follows that call's conference; setting no call keeps the rows there are.
    Q_PROPERTY(CallGui *currentCall READ currentCall WRITE setCurrentCall NOTIFY currentCallChanged)

public:
    // How long an invitation stays listed before the conference is asked to drop it again.
    static constexpr int PendingTimeoutMs = 30000;

    explicit ParticipantProxy(QObject *parent = nullptr);
    ~ParticipantProxy() override;

    CallGui *currentCall() const { return m_call; }
    void setCurrentCall(CallGui *call);

    Q_INVOKABLE void setParticipantAdminStatus(ParticipantCore *participant, bool status);
    Q_INVOKABLE void removeParticipant(ParticipantCore *participant);
    // Each address not listed yet gets a pending row at once and is invited into the
    // conference. The caller has put every address to the dial gate first.
    Q_INVOKABLE void addAddresses(const QStringList &addresses);
    Q_INVOKABLE void addAddress(const QString &address);

signals:
    void currentCallChanged();

private:
    void followConference();
    void rebuild();
    bool lists(const QString &sipAddress) const;

    QPointer<CallGui> m_call;
    QPointer<CallCore> m_callCore;
    QPointer<ConferenceCore> m_conference;
    QMetaObject::Connection m_callConnection;
    QMetaObject::Connection m_conferenceConnection;
};
