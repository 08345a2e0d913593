/*
 * Builds a keychain key from a server and a user, writes passwords under it and later gives them
 * back to those records of the core that have none. Storing and restoring meet only through the
 * two key functions, so both sides must pass the same realm and user name, or server and bind DN.
 * A CardDAV credential is replaced in the core by a completed copy, while LDAP parameters are
 * filled in place.
 */
#include "DirectorySecrets.h"

#include "model/auth/SecureKeyStore.h"

#include "sdk/Core.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace DirectorySecrets {

// The user comes first in the key although the realm is the first argument: realm "Books" and user
// "alice" give "carddav-secret/alice@Books". Entries already stored are found only while this
// format stays the same.
QString carddavSecretKeyId(const QString &realm, const QString &username) {
    return u"carddav-secret/"_s + username + u'@' + realm;
}

bool storeCarddavPassword(SecureKeyStore &store, const QString &realm, const QString &username, const QString &password) {
    if (store.write(carddavSecretKeyId(realm, username), password.toUtf8()) == SecureKeyStore::WriteStatus::Written)
        return true;
    qWarning().noquote() << u"[DirectorySecrets]: the address book password could not be kept in the keychain"_s;
    return false;
}

int restoreCarddavPasswords(SecureKeyStore &store, const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return 0;
    int restored = 0;
    for (const auto &info : core->getAuthInfoList()) {
        // A line's credential has a domain and its own keychain entry; a directory's has none.
        if (!info->getDomain().empty() || !info->getPassword().empty() || !info->getHa1().empty() ||
            info->getUsername().empty() || info->getRealm().empty())
            continue;
        const auto read = store.read(carddavSecretKeyId(QString::fromStdString(info->getRealm()),
                                                        QString::fromStdString(info->getUsername())));
        // With any other status the credential stays as it was, without a password, and is not
        // counted.
        if (read.status != SecureKeyStore::Ok)
            continue;
        auto withPassword = info->clone();
        withPassword->setPassword(read.bytes.toStdString());
        // The old entry goes before the copy comes in, so the core does not hold two credentials
        // for one user and realm.
        core->removeAuthInfo(info);
        core->addAuthInfo(withPassword);
        ++restored;
    }
    return restored;
}

QString ldapSecretKeyId(const QString &server, const QString &bindDn) {
    return u"ldap-secret/"_s + bindDn + u'@' + server;
}

bool storeLdapPassword(SecureKeyStore &store, const QString &server, const QString &bindDn, const QString &password) {
    if (store.write(ldapSecretKeyId(server, bindDn), password.toUtf8()) == SecureKeyStore::WriteStatus::Written)
        return true;
    qWarning().noquote() << u"[DirectorySecrets]: the LDAP bind password could not be kept in the keychain"_s;
    return false;
}

int restoreLdapPasswords(SecureKeyStore &store, const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return 0;
    int restored = 0;
    for (const auto &directory : core->getRemoteContactDirectories()) {
        const auto params = directory->getLdapParams();
        // LdapModel::save() stores nothing for an empty bind DN, so there is nothing to look up; a
        // password already present wins over the keychain's.
        if (!params || params->getBindDn().empty() || !params->getPassword().empty())
            continue;
        const auto read = store.read(ldapSecretKeyId(QString::fromStdString(params->getServer()),
                                                     QString::fromStdString(params->getBindDn())));
        if (read.status != SecureKeyStore::Ok)
            continue;
        params->setPassword(read.bytes.toStdString());
        ++restored;
    }
    return restored;
}

} // namespace DirectorySecrets
