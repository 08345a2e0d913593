/*
 * Puts a sorting and filtering stage over the participant list it creates, and passes requests
 * from QML on to that list. Rows travel from the list through m_stage into the limiting base
 * class, while calls such as addAddress go straight to the list. The constructor connects the
 * list's signals to those of this object, which is how a failed invitation or a change of call
 * comes back.
 */
#include "ParticipantProxy.h"

#include "core/call/CallGui.h"
#include "core/conference/ParticipantCore.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantProxy)

namespace {
// Null when the model is not a ParticipantList or the row is out of range, so callers test the
// result first. With 3 rows, 0 to 2 are looked up and 3 gives null.
QSharedPointer<ParticipantCore> participantCoreAt(const QAbstractItemModel *model, int row) {
    const auto *list = qobject_cast<const ParticipantList *>(model);
    if (!list || row < 0 || row >= list->rowCount())
        return nullptr;
    return list->getSharedList<ParticipantCore>().at(row);
}
} // namespace

ParticipantProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
}

bool ParticipantProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    return m_showMe || participantCoreAt(sourceModel(), sourceRow) != nullptr;
}

// Later creation first; the local participant last; a placeholder (no creation time) after the
// participants with one.
bool ParticipantProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const auto a = participantCoreAt(sourceModel(), left.row());
    const auto b = participantCoreAt(sourceModel(), right.row());
    if (!a || !b)
        return false;
    if (a->getCreationTime() > b->getCreationTime())
        return true;
    return b->isMe();
}

ParticipantProxy::ParticipantProxy(QObject *parent) : LimitProxy(parent), m_list(ParticipantList::create()) {
    connect(this, &ParticipantProxy::currentCallChanged, this, &LimitProxy::countChanged);
    connect(m_list.data(), &ParticipantList::currentCallChanged, this, &LimitProxy::countChanged);
    connect(m_list.data(), &ParticipantList::invitationFailed, this, &ParticipantProxy::invitationFailed);
    connect(m_list.data(), &ParticipantList::adminRightsOfferedChanged, this,
            &ParticipantProxy::adminRightsOfferedChanged);
    // Ascending order puts the row for which lessThan is true on top; descending would turn the
    // whole list round.
    m_stage = new SortFilterList(m_list.data(), Qt::AscendingOrder);
    m_stage->setParent(this);
    setSourceModels(m_stage);
}

ParticipantProxy::~ParticipantProxy() = default;

CallGui *ParticipantProxy::getCurrentCall() const {
    return m_list ? m_list->getCurrentCall() : nullptr;
}

void ParticipantProxy::setCurrentCall(CallGui *call) {
    qDebug() << "[ParticipantProxy] set current call " << this << " => " << call;
    m_list->setCurrentCall(call);
}

bool ParticipantProxy::getShowMe() const {
    return m_stage->m_showMe;
}

void ParticipantProxy::setShowMe(bool show) {
    if (m_stage->m_showMe == show)
        return;
    // Stored before the signal and the invalidation, because both lead to readers of the flag: the
    // getter and the row filter.
    m_stage->m_showMe = show;
    emit showMeChanged();
    invalidate();
}

void ParticipantProxy::addAddress(const QString &address) {
    m_list->addAddress(address);
}

void ParticipantProxy::addAddresses(const QStringList &addresses) {
    for (const QString &address : addresses)
        m_list->addAddress(address);
}

void ParticipantProxy::removeParticipant(ParticipantCore *participant) {
    if (participant)
        m_list->remove(participant);
}

void ParticipantProxy::setParticipantAdminStatus(ParticipantCore *participant, bool status) {
    // Raised as the list's own signal, with nothing changed here; a null participant never reaches
    // the list.
    if (participant)
        emit m_list->lSetParticipantAdminStatus(participant, status);
}
