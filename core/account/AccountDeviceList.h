// The devices of one account as the account manager lists them, fetched and deleted through the
// SDK thread's account manager services; GUI thread.
#pragma once

#include "core/account/AccountCore.h"
#include "core/account/AccountDeviceCore.h"
#include "core/account/AccountDeviceGui.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/AccountDevice.h"

#include <QPointer>
#include <QSharedPointer>
#include <list>
#include <memory>

class AccountManagerServicesModel;
class CoreModel;

// Rows are the records of the last fetch, in the account manager's order; emptied at each
// refresh and never changed in place. Role 0 gives a new handle on the row's record.
class AccountDeviceList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Made in a QSharedPointer that deletes it later, moved to the GUI thread and wired.
    static QSharedPointer<AccountDeviceList> create();
    static QSharedPointer<AccountDeviceList> create(const QSharedPointer<AccountCore> &account);
    ~AccountDeviceList() override;

    // Wiring: the services model is made in the SDK thread; componentReady once it is in place.
    void setSelf(QSharedPointer<AccountDeviceList> me);
    // A new account refreshes the list; the same one again, or none, changes nothing.
    void setAccount(const QSharedPointer<AccountCore> &account);
    QSharedPointer<AccountCore> getAccount() const { return m_account; }
    bool isReady() const { return m_ready; }

    // Empties the list and fetches the account's devices (once ready).
    void refreshDevices();
    // Asks the account manager to delete the device; a success fetches the list again.
    void deleteDevice(AccountDeviceGui *device);
    // SDK thread: one record per device, in the same order.
    QList<QSharedPointer<AccountDeviceCore>> buildDevices(const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices);
    // Appends the records of a fetch and emits devicesSet.
    void setDevices(const QList<QSharedPointer<AccountDeviceCore>> &devices);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void componentReady();
    void devicesSet();
    // Emitted from the SDK thread: receivers in other threads get it queued.
    void requestError(const QString &errorMessage = QString());

private:
    AccountDeviceList();
    void onServicesModel(const std::shared_ptr<AccountManagerServicesModel> &model);
    void requestDevices();
    void requestDeletion(const QSharedPointer<AccountDeviceCore> &device);
    // SDK thread: the identity address of the account whose model is given; null without one.
    static std::shared_ptr<const tavrel::Address> identityOf(const std::shared_ptr<AccountModel> &model);

    QSharedPointer<AccountCore> m_account;
    std::shared_ptr<AccountManagerServicesModel> m_servicesModel;
    QSharedPointer<SafeConnection<AccountDeviceList, AccountManagerServicesModel>> m_servicesConnection;
    QSharedPointer<SafeConnection<AccountDeviceList, CoreModel>> m_coreConnection;
    bool m_ready = false;
    QWeakPointer<AccountDeviceList> m_self;
    // Handles given out by data(); the ones QML has not freed go with the list.
    mutable QList<QPointer<AccountDeviceGui>> m_handles;
};
