// Moves the SIP credentials that earlier versions stored in the configuration into the OS keychain; SDK thread.
#pragma once

#include "model/auth/LineSecrets.h"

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
};
