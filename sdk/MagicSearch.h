// The SDK's the contact search: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class MagicSearch : public Object {
public:
    enum class Aggregation { None = 0, Friend = 1 };
    enum class Source { None = 0, Friends = 1, CallLogs = 2, LdapServers = 4, ChatRooms = 8, Request = 16, FavoriteFriends = 32, ConferencesInfo = 64, RemoteCardDAV = 128, All = -1 };
};

} // namespace tavrel
