/*
 * Passes a settings view's requests to its list and gives the base proxy the SIP domain getter.
 */
#include "LdapProxy.h"

DEFINE_ABSTRACT_OBJECT(LdapProxy)

LdapProxy::LdapProxy(QObject *parent) : DirectoryServerProxy(&LdapCore::getSipDomain, parent) {}

void LdapProxy::removeAllEntries() {
    m_list->removeAllEntries();
}

void LdapProxy::removeEntriesWithFilter() {
    takeShownRows();
}

void LdapProxy::updateView() {
    emit m_list->lUpdate();
}
