/*
 * Lists a conference's participants together with the people still being invited, and passes on
 * requests to add, remove or promote somebody. The rows live in the GUI thread; participants are
 * read and the conference is called in the SDK thread, and rows read or addresses checked for a
 * former conference are dropped by m_conferenceEpoch. Joins, departures and admin changes are not
 * applied row by row: the conference's signals lead to rebuild(), which sets the whole list anew.
 * An invited address has a placeholder row and a timer, recorded in m_invitations, until it is
 * listed as a participant, fails or times out.
 */
#include "ParticipantList.h"

#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantGui.h"
#include "model/conference/ConferenceModel.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Call.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantList)

namespace {
using ParticipantListLink = SafeConnection<ParticipantList, CoreModel>;
}

QSharedPointer<ParticipantList> ParticipantList::create() {
    QSharedPointer<ParticipantList> list(new ParticipantList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread(); gui && list->thread() != gui)
        list->moveToThread(gui);
    // After the move, so that the link is made for a list already in its final thread.
    list->setSelf(list);
    return list;
}

ParticipantList::ParticipantList(QObject *parent) : ListProxy(parent) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

ParticipantList::~ParticipantList() {
    dropInvitations();
}

void ParticipantList::setSelf(QSharedPointer<ParticipantList> me) {
    if (m_modelConnection && m_modelConnection->tryLock()) {
        disconnect(this, nullptr, CoreModel::getInstance().get(), nullptr);
        m_modelConnection->unlock();
    }
    const auto coreModel = CoreModel::getInstance();
    if (coreModel)
        m_modelConnection = ParticipantListLink::create(me, coreModel);
    // Direct connections make these signals act as plain calls in the emitting thread; that has to
    // be the GUI thread, since rebuild() reads m_conference and the epoch.
    connect(this, &ParticipantList::lUpdateParticipants, this, &ParticipantList::rebuild, Qt::DirectConnection);
    connect(this, &ParticipantList::lSetParticipantAdminStatus, this, &ParticipantList::setAdminStatus,
            Qt::DirectConnection);
    // Without a conference rebuild() returns at once, so this has no effect on a new list.
    emit lUpdateParticipants();
}

void ParticipantList::setCurrentCall(CallGui *call) {
    if (call == m_currentCall)
        return;
    // Disconnecting a connection that was never made is harmless, so the first call needs no test.
    disconnect(m_callConnection);
    m_currentCall = call;
    CallCore *core = call ? call->getCore() : nullptr;
    m_currentCallCore = core;
    if (call && core) {
        QPointer<CallCore> callCore(core);
        m_callConnection = connect(core, &CallCore::conferenceChanged, this, [this, callCore]() {
            qDebug() << "[ParticipantList] the call's conference changed";
            if (callCore)
                setConferenceCore(callCore->getConferenceCore());
        });
        // The call may have a conference already, and the signal tells of later changes.
        setConferenceCore(core->getConferenceCore());
    }
    emit currentCallChanged();
}

void ParticipantList::setConferenceCore(const QSharedPointer<ConferenceCore> &conference) {
    Thread::mustBeInMainThread(
        u"[ParticipantList]: void ParticipantList::setConferenceCore(const QSharedPointer<ConferenceCore>&)"_s);
    if (m_conference) {
        disconnect(m_conference.data(), &ConferenceCore::participantAdminStatusChanged, this, nullptr);
        disconnect(m_conference.data(), &ConferenceCore::participantAdded, this, nullptr);
        disconnect(m_conference.data(), &ConferenceCore::participantRemoved, this, nullptr);
        disconnect(m_conference.data(), &ConferenceCore::conferenceUriChanged, this, nullptr);
        disconnect(m_conference.data(), &ConferenceCore::invitationFailed, this, nullptr);
    }
    // The same conference is not filtered out: setting it again drops the running invitations and
    // reads every participant anew.
    m_conference = conference;
    // Makes answers still on their way for the former conference stale: rows read by rebuild() and
    // addresses checked by addAddress().
    ++m_conferenceEpoch;
    // Takes the records and timers; the placeholder rows themselves go with m_list below.
    dropInvitations();
    qDebug() << "[ParticipantList] : set Conference " << conference.data();
    beginResetModel();
    m_list.clear();
    endResetModel();
    // Ahead of the null test, since losing the conference changes the answer too.
    emit adminRightsOfferedChanged();
    if (!conference)
        return;
    connect(conference.data(), &ConferenceCore::conferenceUriChanged, this, &ParticipantList::adminRightsOfferedChanged);
    connect(conference.data(), &ConferenceCore::invitationFailed, this, &ParticipantList::onConferenceInvitationFailed);
    connect(conference.data(), &ConferenceCore::participantAdminStatusChanged, this,
            &ParticipantList::lUpdateParticipants);
    connect(conference.data(), &ConferenceCore::participantAdded, this, &ParticipantList::lUpdateParticipants);
    connect(conference.data(), &ConferenceCore::participantRemoved, this, &ParticipantList::lUpdateParticipants);
    emit lUpdateParticipants();
}

bool ParticipantList::adminRightsOffered() const {
    // No while the conference has no URI yet; conferenceUriChanged is passed on so that the answer
    // is asked for again.
    return m_conference && !m_conference->getUri().isEmpty();
}

// Sets the participants in the SDK's order, then the local user, then the placeholders of those
// who have not joined. Example: participants A and B with invitations to B and C give the rows A,
// B, me, C, and B's record and timer are dropped. If the model gives no conference, just the
// placeholders remain.
void ParticipantList::rebuild() {
    const auto model = m_conference ? m_conference->getModel() : nullptr;
    if (!model || !m_modelConnection)
        return;
    const quint64 epoch = m_conferenceEpoch;
    const QWeakPointer<ParticipantListLink> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak, model, epoch]() {
        Thread::mustBeInTavrelThread(u"ParticipantList"_s);
        QList<QSharedPointer<ParticipantCore>> rows;
        QStringList uris;
        if (const auto conference = model->getMonitor()) {
            for (const auto &participant : conference->getParticipantList())
                rows << ParticipantCore::create(participant);
            // The conference's own participant is the local user, whatever the account's contact
            // address says (this SDK names ours by the identity); set before the row is handed on.
            if (const auto me = conference->getMe()) {
                auto local = ParticipantCore::create(me);
                local->setIsMe(true);
                rows << local;
            }
        }
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this, rows, epoch]() {
                Thread::mustBeInMainThread(u"ParticipantList"_s);
                // Rows of a conference no longer followed are dropped.
                if (epoch != m_conferenceEpoch)
                    return;
                QList<QSharedPointer<QObject>> items;
                for (const auto &row : rows)
                    items << row;
                // An invitee listed now has joined; the others keep their row.
                for (auto it = m_invitations.begin(); it != m_invitations.end();) {
                    // Matched on the URI the SDK made of the entered text, as the text itself may
                    // be spelled differently. An empty URI matches nobody.
                    bool joined = false;
                    for (const auto &row : rows)
                        joined = joined || (!it->uri.isEmpty() && row->getSipAddress() == it->uri);
                    if (joined) {
                        // Deleted outright, as this does not run from the timer's own signal.
                        delete it->timer;
                        // erase() already gives the next entry, hence the continue past ++it.
                        it = m_invitations.erase(it);
                        continue;
                    }
                    items << it->placeholder;
                    ++it;
                }
                // Rows placed without a running invitation have no record in m_invitations, so
                // this reset drops them unless the conference lists them by now.
                resetData(items);
            });
    });
}

// An invitee can occur twice, as a row and as a key; that does no harm, as the result is just
// searched for a match.
QStringList ParticipantList::knownAddresses() const {
    QStringList addresses;
    for (const auto &item : m_list)
        if (const auto core = item.objectCast<ParticipantCore>())
            addresses << core->getSipAddress();
    for (auto it = m_invitations.cbegin(); it != m_invitations.cend(); ++it)
        addresses << it.key();
    addresses << m_checking;
    return addresses;
}

// Looks for duplicates in two steps: equal text is refused here, other spellings of an address are
// compared in the SDK thread. Without a conference the address is simply listed; with one it is
// invited, and it gets a timed row if addParticipant() accepts it.
void ParticipantList::addAddress(const QString &address) {
    Thread::mustBeInMainThread(log().arg(u"void ParticipantList::addAddress(const QString &)"_s));
    if (!m_modelConnection)
        return;
    // Taken before the address enters m_checking; otherwise it would find itself there and count
    // as its own duplicate.
    const QStringList known = knownAddresses();
    // The same text already waiting is a duplicate without asking the SDK.
    if (known.contains(address))
        return;
    // Lets a second entry of the same address, made before this one is answered, be recognised as
    // a duplicate too.
    m_checking << address;
    const auto model = m_conference ? m_conference->getModel() : nullptr;
    const quint64 epoch = m_conferenceEpoch;
    const QWeakPointer<ParticipantListLink> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak, model, epoch, address, known]() {
        const auto target = ToolModel::interpretUrl(address);
        bool duplicate = false;
        if (target)
            for (const QString &row : known)
                if (const auto rowAddress = ToolModel::interpretUrl(row); rowAddress && target->weakEqual(rowAddress)) {
                    duplicate = true;
                    break;
                }
        const QString uri = target ? Utils::coreStringToAppString(target->asStringUriOnly()) : QString();
        enum class Outcome { Duplicate, Listed, Invited, Failed } outcome = Outcome::Listed;
        if (duplicate) {
            outcome = Outcome::Duplicate;
        } else if (model) {
            // Compared with the remote address of every call of the core, not just those of this
            // conference.
            bool onCall = false;
            const auto coreModel = CoreModel::getInstance();
            if (const auto core = coreModel && target ? coreModel->getCore() : nullptr)
                for (const auto &call : core->getCalls())
                    if (const auto remote = call->getRemoteAddress(); remote && remote->weakEqual(target))
                        onCall = true;
            // An address with a call of its own is listed but not called twice.
            if (onCall)
                outcome = Outcome::Listed;
            else
                outcome = target && model->addParticipant(target) ? Outcome::Invited : Outcome::Failed;
        }
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this, epoch, address, uri, outcome]() {
                // Ahead of the returns, so that a duplicate or failed address does not stay
                // blocked for a later try.
                m_checking.removeOne(address);
                if (epoch != m_conferenceEpoch || outcome == Outcome::Duplicate)
                    return;
                // The conference tells the failure (invitationFailed); no row for it.
                if (outcome == Outcome::Failed)
                    return;
                placeInvitation(address, uri, outcome == Outcome::Invited);
            });
    });
}

// A running invitation gets a timer and a record in m_invitations; otherwise the placeholder is a
// plain row. The row shows the address as entered, while the URI is kept for matching.
void ParticipantList::placeInvitation(const QString &address, const QString &uri, bool running) {
    auto placeholder = QSharedPointer<ParticipantCore>(new ParticipantCore(nullptr), &QObject::deleteLater);
    placeholder->setSipAddress(address);
    Invitation invitation;
    invitation.placeholder = placeholder;
    invitation.uri = uri;
    if (running) {
        // Only the row goes when nobody answers; the call itself is the conference's.
        invitation.timer = new QTimer(this);
        invitation.timer->setSingleShot(true);
        // Captures the address, not an iterator: the record may be erased before the timer fires,
        // and failInvitation() looks it up afresh.
        connect(invitation.timer, &QTimer::timeout, this, [this, address]() { failInvitation(address); });
        invitation.timer->start(InvitationSeconds * 1000);
        // Recorded before the row is added, so that a slot reacting to the new row already finds
        // the invitation.
        m_invitations.insert(address, invitation);
    }
    add(placeholder.objectCast<QObject>());
    if (running)
        emit countChanged();
}

// Accepts the invitee's URI as well as the text as entered. One without a record, such as an
// address that was refused at once, is ignored.
void ParticipantList::onConferenceInvitationFailed(const QString &uri) {
    for (auto it = m_invitations.begin(); it != m_invitations.end(); ++it)
        if (it->uri == uri || it.key() == uri) {
            // Copied out first, as erase() destroys the record that holds it.
            const auto placeholder = it->placeholder;
            delete it->timer;
            m_invitations.erase(it);
            // Qualified because this class's own remove() hides the base one, and that asks the
            // conference to remove somebody instead of dropping a row.
            ListProxy::remove(placeholder.objectCast<QObject>());
            return;
        }
}

// Runs when the timer fires. An address without a record has joined or failed in the meantime and
// is left alone.
void ParticipantList::failInvitation(const QString &address) {
    const auto it = m_invitations.find(address);
    if (it == m_invitations.end())
        return;
    const auto placeholder = it->placeholder;
    // Not a plain delete: this runs inside the timer's own timeout signal.
    if (it->timer)
        it->timer->deleteLater();
    m_invitations.erase(it);
    ListProxy::remove(placeholder.objectCast<QObject>());
    qInfo().noquote() << log().arg(u"an invitation was not answered"_s);
    // Sent last, when row and record are gone, so that a listener can add the same address again
    // at once.
    emit invitationFailed(address, u"No answer"_s);
}

void ParticipantList::dropInvitations() {
    for (auto &invitation : m_invitations)
        delete invitation.timer;
    m_invitations.clear();
    // An answer for one of these addresses may still arrive; removing it from the empty list then
    // does nothing.
    m_checking.clear();
}

// Just asks the conference; the row goes when participantRemoved leads to rebuild(). Rows are
// matched by address, so any core with the same address will do.
void ParticipantList::remove(ParticipantCore *participant) {
    if (!participant)
        return;
    // Copied as text for the SDK thread, by whose turn the core may be gone.
    const QString address = participant->getSipAddress();
    bool found = false;
    for (const auto &item : m_list)
        if (const auto core = item.objectCast<ParticipantCore>(); core && core->getSipAddress() == address) {
            found = true;
            break;
        }
    const auto model = m_conference ? m_conference->getModel() : nullptr;
    if (!found || !model || !m_modelConnection) {
        qWarning().noquote() << log().arg(found ? u"a row removed while the list follows no conference"_s
                                                : u"a row removed that the list no longer has"_s);
        return;
    }
    // An address that does not read is the model's to tell, with the removal's other refusals.
    m_modelConnection->invokeToModel([model, address]() { model->removeParticipant(ToolModel::interpretUrl(address)); });
}

// Carries the address over and finds the SDK's participant by it again in the SDK thread. If
// nobody has that URI any more, nothing happens; the changed status comes back through
// participantAdminStatusChanged and a rebuild.
void ParticipantList::setAdminStatus(ParticipantCore *participant, bool status) {
    if (!participant)
        return;
    const QString address = participant->getSipAddress();
    const auto model = m_conference ? m_conference->getModel() : nullptr;
    if (!model || !m_modelConnection)
        return;
    m_modelConnection->invokeToModel([model, address, status]() {
        const auto conference = model->getMonitor();
        if (!conference)
            return;
        for (const auto &p : conference->getParticipantList()) {
            const auto a = p->getAddress();
            if (a && Utils::coreStringToAppString(a->asStringUriOnly()) == address) {
                model->setParticipantAdminStatus(p, status);
                return;
            }
        }
    });
}

QVariant ParticipantList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != Qt::DisplayRole)
        return QVariant();
    const auto core = m_list.at(index.row()).objectCast<ParticipantCore>();
    if (!core)
        return QVariant();
    // A new handle on each read, sharing the row's core; it keeps that core alive even after a
    // rebuild has replaced the row.
    return QVariant::fromValue(m_handles.keep(new ParticipantGui(core)));
}
