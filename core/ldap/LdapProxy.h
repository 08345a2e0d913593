// The LDAP directories sorted by SIP domain for a settings list view; GUI thread.
#pragma once

#include "core/directory/DirectoryServerProxy.h"
#include "core/ldap/LdapList.h"

// Each proxy has a list of its own. removeEntriesWithFilter() takes the shown rows out of the
// list only: the directories stay in the SDK core and come back with updateView().
class LdapProxy : public DirectoryServerProxy<LdapList, LdapCore> {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit LdapProxy(QObject *parent = nullptr);

    Q_INVOKABLE void removeAllEntries();
    Q_INVOKABLE void removeEntriesWithFilter();
    Q_INVOKABLE void updateView();
};
