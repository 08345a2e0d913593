// The passwords of the contact directories in the keychain, and their return into the core at start; SDK thread.
#pragma once

#include <QString>

#include <memory>

class SecureKeyStore;

namespace tavrel {
class Core;
}

// A CardDAV server's password is stored under carddavSecretKeyId(realm, user) as its UTF-8
// bytes; the SDK configuration never holds it (the core writes credentials without secrets).
namespace DirectorySecrets {
// "carddav-secret/<user>@<realm>", filled in one pass.
QString carddavSecretKeyId(const QString &realm, const QString &username);
// False, with a warning, when the keychain refused or failed the write.
bool storeCarddavPassword(SecureKeyStore &store, const QString &realm, const QString &username,
                          const QString &password);
// Gives every credential of the core without domain and password (a directory's) the password
// the keychain holds for it; the others are left as they are. Returns how many were restored.
int restoreCarddavPasswords(SecureKeyStore &store, const std::shared_ptr<tavrel::Core> &core);

// An LDAP server's bind password, under ldapSecretKeyId(server, bind DN), the same way.
QString ldapSecretKeyId(const QString &server, const QString &bindDn);
bool storeLdapPassword(SecureKeyStore &store, const QString &server, const QString &bindDn, const QString &password);
// Gives every LDAP directory of the core with a bind DN and no password the keychain's one.
int restoreLdapPasswords(SecureKeyStore &store, const std::shared_ptr<tavrel::Core> &core);
} // namespace DirectorySecrets
