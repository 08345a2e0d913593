/*
 * Presents a call's devices to QML through a sorting stage that puts the user's own device first.
 * The proxy makes and holds the list, passes the current call down to it and forwards its signals;
 * rows run from the list through the stage to this view.
 */
#include "ParticipantDeviceProxy.h"

#include "core/call/CallGui.h"
#include "core/conference/ParticipantDeviceGui.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantDeviceProxy)

namespace {
// Null for another kind of model or a row out of range; lessThan() counts null as not the user's
// own.
QSharedPointer<ParticipantDeviceCore> deviceCoreAt(const QAbstractItemModel *model, int row) {
    const auto *list = qobject_cast<const ParticipantDeviceList *>(model);
    if (!list || row < 0 || row >= list->rowCount())
        return nullptr;
    return list->getSharedList<ParticipantDeviceCore>().at(row);
}
} // namespace

ParticipantDeviceProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
}

bool ParticipantDeviceProxy::SortFilterList::filterAcceptsRow(int, const QModelIndex &) const {
    return true;
}

// With rows 0 A, 1 me, 2 B: me against A differs in isMe, so me goes first; A against B ties and
// falls back to 0 < 2, giving me, A, B.
bool ParticipantDeviceProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const auto a = deviceCoreAt(sourceModel(), left.row());
    const auto b = deviceCoreAt(sourceModel(), right.row());
    const bool aMe = a && a->isMe();
    const bool bMe = b && b->isMe();
    if (aMe != bMe)
        return aMe;
    return left.row() < right.row();
}

ParticipantDeviceProxy::ParticipantDeviceProxy(QObject *parent)
    : LimitProxy(parent), m_list(ParticipantDeviceList::create()) {
    // Queued, so that QML reads the own device again after the list has finished the change that
    // altered its count.
    connect(m_list.data(), &ParticipantDeviceList::countChanged, this, &ParticipantDeviceProxy::meChanged,
            Qt::QueuedConnection);
    connect(m_list.data(), &ParticipantDeviceList::currentCallChanged, this,
            &ParticipantDeviceProxy::currentCallChanged);
    auto *stage = new SortFilterList(m_list.data(), Qt::AscendingOrder);
    // The stage belongs to this view; the list goes with its shared pointer.
    stage->setParent(this);
    setSourceModels(stage);
}

ParticipantDeviceProxy::~ParticipantDeviceProxy() = default;

QString ParticipantDeviceProxy::log() const {
    // Leaves a %1 open for the caller's text: with the name grid the inner call gives "grid %1"
    // and the outer one puts the class name before it. The two-argument arg() fills both places in
    // one pass, so the %1 brought in survives; chained calls would fill it too early.
    return u"[%1]: %2"_s.arg(getClassName(), u"%1 %2"_s.arg(m_qmlName, u"%1"_s));
}

CallGui *ParticipantDeviceProxy::getCurrentCall() const {
    return m_list->getCurrentCall();
}

void ParticipantDeviceProxy::setCurrentCall(CallGui *call) {
    qDebug().noquote() << log().arg(u"Set current call"_s);
    m_list->setCurrentCall(call);
}

ParticipantDeviceGui *ParticipantDeviceProxy::getMe() const {
    const auto me = m_list->getMe();
    return me ? new ParticipantDeviceGui(me) : nullptr;
}

void ParticipantDeviceProxy::setQmlName(const QString &name) {
    if (name == m_qmlName)
        return;
    m_qmlName = name;
    emit qmlNameChanged();
}
