// Deletes the call logs of one correspondent of the default account ("Delete history"); SDK thread.
#pragma once

#include "sdk/Core.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace CallHistory {

struct PartyRemoval {
    QStringList removed; // call ids whose log is gone
    QStringList kept;    // call ids whose log the core kept
};

// Only the logs whose remote address weakly equals the party's address go, so a look-alike
// address (another domain with the same prefix) keeps its history. An empty text, or one that
// gives no address, removes nothing and logs a warning; so does a core without default
// account or identity.
PartyRemoval removePartyHistory(const std::shared_ptr<tavrel::Core> &core, const QString &party);

} // namespace CallHistory
