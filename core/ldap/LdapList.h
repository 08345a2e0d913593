// The LDAP directories of the SDK core as settings objects, reloaded whole on request; GUI thread.
#pragma once

#include "core/directory/DirectoryServerList.h"
#include "core/ldap/LdapCore.h"
#include "core/ldap/LdapGui.h"

class LdapList : public DirectoryServerList<LdapList, LdapCore, LdapGui> {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<LdapList> create();
    explicit LdapList(QObject *parent = nullptr);
    ~LdapList() override;
    void setSelf(const QSharedPointer<LdapList> &self);

    // SDK thread.
    static QSharedPointer<LdapCore> createLdapCore(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory);

signals:
    void lUpdate();
};
