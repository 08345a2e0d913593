#include "ParticipantProxy.h"

#include "core/call/CallCore.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantGui.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

ParticipantProxy::ParticipantProxy(QObject *parent) : ParticipantRows(parent) {
}

ParticipantProxy::~ParticipantProxy() = default;

void ParticipantProxy::setCurrentCall(CallGui *call) {
    if (m_call == call)
        return;
    m_call = call;
    // No call keeps the rows; a new call follows its conference from now on.
    if (call) {
        disconnect(m_callConnection);
        m_callCore = call->getCore();
        if (m_callCore)
            m_callConnection = connect(m_callCore, &CallCore::conferenceChanged, this, &ParticipantProxy::followConference);
        followConference();
    }
    emit currentCallChanged();
}

void ParticipantProxy::followConference() {
    disconnect(m_conferenceConnection);
    m_conference = m_callCore ? m_callCore->getConferenceCore().data() : nullptr;
    if (m_conference)
        m_conferenceConnection = connect(m_conference, &ConferenceCore::participantsChanged, this, &ParticipantProxy::rebuild);
    rebuild();
    // The object's snapshot may be older than the calls that joined since.
    if (m_conference)
        m_conference->refreshParticipants();
}

void ParticipantProxy::rebuild() {
    QList<QObject *> rows;
    if (m_conference) {
        for (const auto &participant : m_conference->getParticipants())
            rows << new ParticipantGui(participant, this);
        if (const auto me = m_conference->getMe())
            rows << new ParticipantGui(me, this);
    }
    setRows(rows, true);
}

bool ParticipantProxy::lists(const QString &sipAddress) const {
    for (int row = 0; row < rowCount(); ++row)
        if (auto *gui = qobject_cast<ParticipantGui *>(rowAt(row)); gui && gui->getCore()
                                                                   && gui->getCore()->getSipAddress() == sipAddress)
            return true;
    return false;
}

void ParticipantProxy::setParticipantAdminStatus(ParticipantCore *participant, bool status) {
    if (participant && m_conference)
        m_conference->setParticipantAdminStatus(participant->getSipAddress(), status);
}

void ParticipantProxy::removeParticipant(ParticipantCore *participant) {
    if (!participant || !m_conference || !lists(participant->getSipAddress()))
        return;
    m_conference->removeParticipant(participant->getSipAddress());
}

void ParticipantProxy::addAddresses(const QStringList &addresses) {
    for (const QString &address : addresses)
        addAddress(address);
}

void ParticipantProxy::addAddress(const QString &address) {
    Thread::mustBeInMainThread(u"[ParticipantProxy] addAddress"_s);
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || lists(trimmed))
        return;
    const QString user = trimmed.section(u':', 1).section(u'@', 0, 0);
    auto pending = ParticipantCore::create(trimmed, user.isEmpty() ? trimmed : user, user, false, false);
    appendRow(new ParticipantGui(pending, this));
    if (!m_conference)
        return;
    m_conference->inviteAddresses({trimmed});
    // An invitation nobody answered leaves the conference again; a rebuild replaced the row.
    QPointer<ConferenceCore> conference(m_conference);
    QTimer::singleShot(PendingTimeoutMs, this, [this, conference, trimmed, pending]() {
        for (int row = 0; row < rowCount(); ++row)
            if (auto *gui = qobject_cast<ParticipantGui *>(rowAt(row)); gui && gui->getSharedCore() == pending) {
                if (conference)
                    conference->withdrawInvitation(trimmed);
                return;
            }
    });
}
