// The QML view of one account's devices: the list reversed (latest device first); GUI thread.
#pragma once

#include "core/account/AccountDeviceList.h"
#include "core/account/AccountGui.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>
#include <QString>

// Creatable from QML; owns its own device list.
class AccountDeviceProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(AccountGui *account READ getAccount WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString qmlName READ getQmlName WRITE setQmlName NOTIFY qmlNameChanged)

public:
    // Every row passes; rows are ordered by their row in the list.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit AccountDeviceProxy(QObject *parent = nullptr);
    ~AccountDeviceProxy() override;

    QString log() const override;

    // A new handle on the list's account (owned by QML); null without one.
    AccountGui *getAccount() const;
    void setAccount(AccountGui *account);
    QString getQmlName() const { return m_qmlName; }
    void setQmlName(const QString &name);
    AccountDeviceList *getList() const { return m_list.data(); }

    Q_INVOKABLE void deleteDevice(AccountDeviceGui *device);

signals:
    void accountChanged();
    void qmlNameChanged();
    void devicesSet();
    void requestError(const QString &message);

private:
    void followSource();

    QString m_qmlName;
    QSharedPointer<AccountDeviceList> m_list;
};
