// The LDAP directories of the SDK core as settings objects, reloaded whole on request; GUI thread.
#pragma once

#include "core/ldap/LdapCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

class CoreModel;
class LdapGui;

class LdapList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<LdapList> create();
    explicit LdapList(QObject *parent = nullptr);
    ~LdapList() override;
    void setSelf(const QSharedPointer<LdapList> &self);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // SDK thread.
    static QSharedPointer<LdapCore> createLdapCore(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory);
    // Takes the row out and removes its directory from the SDK core.
    using ListProxy::remove;
    void remove(int row);
    // Every listed directory removed from the SDK core; the list empty at once.
    void removeAllEntries();

signals:
    void lUpdate();

private:
    QSharedPointer<SafeConnection<LdapList, CoreModel>> m_modelConnection;
    // Declared last: the handles go before the rows they hold.
    mutable HandedOutHandles<LdapGui> m_handles;
};
