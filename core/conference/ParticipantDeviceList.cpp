/*
 * Keeps one row per conference device by passing work between the GUI thread, which holds the rows
 * and the bookkeeping, and the SDK thread, where devices are read and their cores made. The call's
 * conference core reaches setConferenceCore(), which empties the list and asks for a full build;
 * join and leave signals then change single rows. Answers come back late, so they carry the
 * counter value under which they were asked and are checked on arrival. While a build runs, joins
 * and leaves just bump the epoch, which makes the build start over.
 */
#include "ParticipantDeviceList.h"

#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "model/conference/ConferenceModel.h"
#include "model/core/CoreModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantDeviceList)

namespace {
using DeviceListLink = SafeConnection<ParticipantDeviceList, CoreModel>;

// SDK thread, as it reads the device. Empty for a null device or one without an address.
QString uniqueAddressOf(const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
    const auto address = device ? device->getAddress() : nullptr;
    return address ? Utils::coreStringToAppString(address->asString()) : QString();
}
} // namespace

QSharedPointer<ParticipantDeviceList> ParticipantDeviceList::create() {
    // With deleteLater as deleter the list is destroyed by the event loop of its own thread,
    // whichever thread drops the last reference. setSelf() is a separate step because a
    // constructor has no shared pointer to itself to give.
    QSharedPointer<ParticipantDeviceList> list(new ParticipantDeviceList(), &QObject::deleteLater);
    list->setSelf(list);
    return list;
}

ParticipantDeviceList::ParticipantDeviceList(QObject *parent) : ListProxy(parent) {
    // The shared pointer decides the lifetime; without this the QML engine could take over a
    // parentless list returned to it and collect it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

ParticipantDeviceList::~ParticipantDeviceList() = default;

void ParticipantDeviceList::setSelf(QSharedPointer<ParticipantDeviceList> me) {
    // Without a core model there is no link, and builds, joins and leaves then stop before asking
    // the SDK thread.
    if (const auto coreModel = CoreModel::getInstance())
        m_modelConnection = DeviceListLink::create(me, coreModel);
}

void ParticipantDeviceList::setCurrentCall(CallGui *call) {
    if (call == m_currentCall)
        return;
    CallCore *newCore = call ? call->getCore() : nullptr;
    // A second handle on the same call core: the conference connection and the rows are still
    // right, so the handle is swapped and nothing is rebuilt.
    if (m_currentCall && call && newCore && newCore == m_currentCallCore.data()) {
        m_currentCall = call;
        qDebug().noquote() << log().arg(u"Same call core"_s);
        emit currentCallChanged();
        return;
    }
    disconnect(m_callConnection);
    m_currentCall = call;
    m_currentCallCore = newCore;
    if (call && newCore) {
        QPointer<CallCore> callCore(newCore);
        m_callConnection = connect(newCore, &CallCore::conferenceChanged, this, [this, callCore]() {
            if (callCore)
                setConferenceCore(callCore->getConferenceCore());
        });
        // conferenceChanged tells of later changes, so the conference the call already has is
        // taken here.
        setConferenceCore(newCore->getConferenceCore());
    }
    emit currentCallChanged();
}

void ParticipantDeviceList::setConferenceCore(const QSharedPointer<ConferenceCore> &conferenceCore) {
    Thread::mustBeInMainThread(log().arg(u"void ParticipantDeviceList::setConferenceCore(conference)"_s));
    // The same conference again keeps its rows and any build in flight.
    if (conferenceCore == m_conferenceCore)
        return;
    if (m_conferenceCore)
        disconnect(m_conferenceCore.data(), nullptr, this, nullptr);
    m_conferenceCore = conferenceCore;
    // Both counters move: m_epoch makes a build being read stale, m_conferenceEpoch does so for
    // single joins and leaves still under way for the former conference.
    ++m_epoch;
    ++m_conferenceEpoch;
    m_building = false;
    m_pendingJoins.clear();
    qDebug().noquote() << log().arg(u"Set Conference %1"_s.arg(quintptr(conferenceCore.data())));
    resetData();
    if (!conferenceCore)
        return;
    requestBuild();
    connect(conferenceCore.data(), &ConferenceCore::participantDeviceAdded, this, &ParticipantDeviceList::onDeviceAdded);
    connect(conferenceCore.data(), &ConferenceCore::participantDeviceRemoved, this,
            &ParticipantDeviceList::onDeviceRemoved);
    connect(conferenceCore.data(), &ConferenceCore::conferenceStateChanged, this, &ParticipantDeviceList::onStateChanged);
}

// Goes to the SDK thread for the cores and back to fill the rows. Example: asked at epoch 5, a
// join bumps m_epoch to 6 and adds no row itself; the answer finds 5 against 6 and asks again at
// 6, and that answer sets the rows if nothing else came in.
void ParticipantDeviceList::requestBuild() {
    const auto model = m_conferenceCore ? m_conferenceCore->getModel() : nullptr;
    if (!model || !m_modelConnection)
        return;
    m_building = true;
    const quint64 epoch = m_epoch;
    // Weak, so that a task in flight does not keep the link alive; when the link is gone the
    // devices read are dropped.
    const QWeakPointer<DeviceListLink> weak = m_modelConnection.toWeakRef();
    qDebug() << "[ParticipantDeviceList] : request devices";
    m_modelConnection->invokeToModel([this, weak, model, epoch]() {
        qDebug() << "[ParticipantDeviceList] : build devices";
        const auto devices = buildDevices(model);
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this, devices, epoch]() {
                if (!m_building)
                    return; // the conference changed: a build of the new one is its own
                if (epoch != m_epoch) {
                    // A join or a leave came in while the set was read: read it again.
                    requestBuild();
                    return;
                }
                // Cleared before the rows are set: from here on joins and leaves are handled one
                // by one again.
                m_building = false;
                qDebug() << "[ParticipantDeviceList] : set devices" << devices.size();
                setDevices(devices);
            });
    });
}

QList<QSharedPointer<ParticipantDeviceCore>>
ParticipantDeviceList::buildDevices(const std::shared_ptr<ConferenceModel> &model) const {
    Thread::mustBeInTavrelThread(log().arg(u"ParticipantDeviceList::buildDevices"_s));
    QList<QSharedPointer<ParticipantDeviceCore>> devices;
    const auto conference = model ? model->getMonitor() : nullptr;
    // No conference gives an empty set, which still ends the build and leaves the list empty.
    if (!conference)
        return devices;
    for (const auto &device : conference->getParticipantDeviceList())
        devices << ParticipantDeviceCore::create(device);
    return devices;
}

void ParticipantDeviceList::setDevices(const QList<QSharedPointer<ParticipantDeviceCore>> &devices) {
    Thread::mustBeInMainThread(log().arg(u"void ParticipantDeviceList::setDevices(devices)"_s));
    resetData(devices);
    qDebug().noquote() << log().arg(u"Add %1 devices"_s.arg(devices.size()));
}

// Takes two round trips: the unique address is read in the SDK thread, duplicates are ruled out in
// the GUI thread where the rows and m_pendingJoins live, the core is made in the SDK thread and
// its row is added in the GUI thread. A second join of the same device finds the key pending or
// listed and ends there.
void ParticipantDeviceList::onDeviceAdded(const std::shared_ptr<tavrel::ParticipantDevice> &device) {
    ++m_epoch;
    // A build in flight is made again; it will bring this device.
    if (m_building || !m_modelConnection)
        return;
    // The conference counter, not m_epoch: when X and Y join in turn, Y moves m_epoch from 3 to 4,
    // and that must not make X's row stale.
    const quint64 conferenceEpoch = m_conferenceEpoch;
    const QWeakPointer<DeviceListLink> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak, device, conferenceEpoch]() {
        const QString key = uniqueAddressOf(device);
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this, weak, device, key, conferenceEpoch]() {
                if (conferenceEpoch != m_conferenceEpoch || rowOf(key) >= 0 || m_pendingJoins.contains(key))
                    return;
                m_pendingJoins.insert(key);
                const auto link = weak.toStrongRef();
                if (!link)
                    return;
                link->invokeToModel([this, weak, device, key, conferenceEpoch]() {
                    auto core = ParticipantDeviceCore::create(device);
                    // The conference is tested first on arrival: a late core must not take away a
                    // key that is pending for the new conference.
                    if (const auto back = weak.toStrongRef())
                        back->invokeToCore([this, core, key, conferenceEpoch]() {
                            // Dropped by a change of conference, a leave, or a build since.
                            if (conferenceEpoch != m_conferenceEpoch || !m_pendingJoins.remove(key) || rowOf(key) >= 0)
                                return;
                            qDebug() << "[ParticipantDeviceList] : add a device";
                            add(core);
                        });
                });
            });
    });
}

void ParticipantDeviceList::onDeviceRemoved(const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
    // During a build the bump is enough: the set is read again, without the device that left.
    ++m_epoch;
    if (m_building || !m_modelConnection)
        return;
    const quint64 conferenceEpoch = m_conferenceEpoch;
    const QWeakPointer<DeviceListLink> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak, device, conferenceEpoch]() {
        const QString key = uniqueAddressOf(device);
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this, key, conferenceEpoch]() {
                if (conferenceEpoch != m_conferenceEpoch)
                    return;
                // Cancels a join whose core is still being made: on arrival it finds its key gone
                // and is dropped. The row is then -1, so such a leave also ends in the warning.
                m_pendingJoins.remove(key);
                const int row = rowOf(key);
                qDebug() << "[ParticipantDeviceList] : remove a device" << row;
                if (row < 0) {
                    qWarning().noquote() << log().arg(u"Unable to remove a device as it is not part of the list"_s);
                    return;
                }
                removeRow(row);
            });
    });
}

void ParticipantDeviceList::onStateChanged(tavrel::Conference::State state) {
    qDebug() << "[ParticipantDeviceList] new state = " << int(state);
    if (state != tavrel::Conference::State::Created)
        return;
    // The new build reads every device, so pending joins are forgotten, and the bump makes a build
    // already in flight stale as well.
    ++m_epoch;
    m_pendingJoins.clear();
    qDebug() << "[ParticipantDeviceList] : build devices";
    requestBuild();
}

// Gives the first match, or -1 when no row has the address.
int ParticipantDeviceList::rowOf(const QString &uniqueAddress) const {
    for (int row = 0; row < m_list.size(); ++row) {
        const auto core = m_list.at(row).objectCast<ParticipantDeviceCore>();
        if (core && core->getUniqueAddress() == uniqueAddress)
            return row;
    }
    return -1;
}

QSharedPointer<ParticipantDeviceCore> ParticipantDeviceList::findDeviceByUniqueAddress(const QString &address) const {
    const int row = rowOf(address);
    return row < 0 ? nullptr : m_list.at(row).objectCast<ParticipantDeviceCore>();
}

QSharedPointer<ParticipantDeviceCore> ParticipantDeviceList::getMe() const {
    for (const auto &item : m_list)
        if (const auto core = item.objectCast<ParticipantDeviceCore>(); core && core->isMe())
            return core;
    return nullptr;
}

QVariant ParticipantDeviceList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != Qt::DisplayRole)
        return QVariant();
    const auto core = m_list.at(index.row()).objectCast<ParticipantDeviceCore>();
    if (!core)
        return QVariant();
    // Two reads of one row give two handles on the same core, so compare cores or addresses, not
    // handles.
    return QVariant::fromValue(m_handles.keep(new ParticipantDeviceGui(core)));
}
