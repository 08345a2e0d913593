// Moves the SIP credentials that earlier versions stored in the configuration into the OS keychain; SDK thread.
#pragma once

#include "app/LegacyAuthSection.h"

#include <QList>
#include <memory>

class SecureKeyStore;
namespace tavrel {
class Config;
}

class LegacyAuthMigration {
public:
    // The sections "auth_info_0" to "auth_info_63" present in the configuration, in order.
    static QList<LegacyAuthSection> collect(const std::shared_ptr<tavrel::Config> &config);
    // Moves what it can: each section whose record the keychain holds afterwards is removed,
    // and the configuration is written once when any was. Nothing is touched (not even the
    // keychain) when there is no such section. Returns the number of sections moved.
    static int run(const std::shared_ptr<tavrel::Config> &config, SecureKeyStore &store);

    // PLACEHOLDER of the line-secret store's own migration and key names, used until the
    // sign-in layer provides them: "pw:" + password (else "ha1:" + HA1) as UTF-8 under
    // lineSecretKeyId(user, domain). Returns the indices of the sections now in the keychain.
    static QList<int> migrateLegacyCredentials(const QList<LegacyAuthSection> &sections, SecureKeyStore &store);
    static QString lineSecretKeyId(const QString &username, const QString &domain);
};
