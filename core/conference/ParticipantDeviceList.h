// The devices of the conference of a call, one row per device in the SDK's order; GUI thread.
#pragma once

#include "core/conference/ParticipantDeviceCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/Conference.h"
#include "sdk/ParticipantDevice.h"

#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <memory>

class CallGui;
class ConferenceCore;
class ConferenceModel;
class CoreModel;
class ParticipantDeviceGui;

// Follows the current call's conference core: emptied at once when it changes, then filled by
// a build of every device in the SDK thread; afterwards a joining device is appended and a
// leaving one removed, and state Created builds again. A build overtaken by a join, a leave or
// a change of conference is dropped and made again, and a device joining twice before its row
// arrives gets one row, so that the settled rows are the SDK's device list. A call without
// conference leaves the list empty. Owned by its proxy.
class ParticipantDeviceList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<ParticipantDeviceList> create();
    explicit ParticipantDeviceList(QObject *parent = nullptr);
    ~ParticipantDeviceList() override;
    void setSelf(QSharedPointer<ParticipantDeviceList> me);

    CallGui *getCurrentCall() const { return m_currentCall; }
    void setCurrentCall(CallGui *call);
    void setConferenceCore(const QSharedPointer<ConferenceCore> &conferenceCore);

    // The user's own device: the first row whose isMe is set; null when none.
    QSharedPointer<ParticipantDeviceCore> getMe() const;
    QSharedPointer<ParticipantDeviceCore> findDeviceByUniqueAddress(const QString &address) const;
    // SDK thread: one new core per device of the conference, in its order.
    QList<QSharedPointer<ParticipantDeviceCore>> buildDevices(const std::shared_ptr<ConferenceModel> &model) const;
    void setDevices(const QList<QSharedPointer<ParticipantDeviceCore>> &devices);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void currentCallChanged();

private:
    // Builds the whole set, again while events overtake it.
    void requestBuild();
    void onDeviceAdded(const std::shared_ptr<tavrel::ParticipantDevice> &device);
    void onDeviceRemoved(const std::shared_ptr<const tavrel::ParticipantDevice> &device);
    void onStateChanged(tavrel::Conference::State state);
    int rowOf(const QString &uniqueAddress) const;

    QPointer<CallGui> m_currentCall;
    QPointer<QObject> m_currentCallCore;
    QMetaObject::Connection m_callConnection;
    QSharedPointer<ConferenceCore> m_conferenceCore;
    QSharedPointer<SafeConnection<ParticipantDeviceList, CoreModel>> m_modelConnection;
    // Bumped by every change of conference and every join or leave: a build or a join made
    // before the last bump is stale.
    quint64 m_epoch = 0;
    quint64 m_conferenceEpoch = 0;
    bool m_building = false;
    // Unique addresses whose row is being made.
    QSet<QString> m_pendingJoins;
    mutable HandedOutHandles<ParticipantDeviceGui> m_handles;
};
