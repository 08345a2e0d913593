// The SDK's contact search over the core's friend lists, answered from iterate(); SDK thread.
#pragma once

#include "sdk/Friend.h"
#include "sdk/MagicSearchListener.h"
#include "sdk/Object.h"
#include "sdk/SearchResult.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Core;

// Made by Core::createMagicSearch. A search runs over the friends of the core's lists and, for
// the directory sources (LDAP, remote CardDAV) when the core has a remote directory, over the
// contacts and the bare addresses the test control gives the directories. Results are delivered
// by the next Core::iterate() (onSearchResultsReceived).
class MagicSearch : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class Aggregation { None = 0, Friend = 1 };
    enum class Source { None = 0, Friends = 1, CallLogs = 2, LdapServers = 4, ChatRooms = 8, Request = 16, FavoriteFriends = 32, ConferencesInfo = 64, RemoteCardDAV = 128, All = -1 };

    static std::shared_ptr<MagicSearch> create(const std::shared_ptr<Core> &core);

    void setLimitedSearch(bool limited) { m_limited = limited; }
    bool getLimitedSearch() const { return m_limited; }
    // How many results a limited search gives at most (30 by default).
    void setSearchLimit(unsigned int limit) { m_limit = limit; }
    unsigned int getSearchLimit() const { return m_limit; }

    void addListener(const std::shared_ptr<MagicSearchListener> &listener);
    void removeListener(const std::shared_ptr<MagicSearchListener> &listener);

    // Friends whose name or an address (URI only) contains the filter, ignoring case, from the
    // sources set (Friends: every list; FavoriteFriends: starred ones), then the directories'
    // contacts, bare addresses and phone numbers that contain it; an empty filter or "*"
    // matches everything. A directory result carries LdapServers or RemoteCardDAV after the
    // kinds of directory the core has, among the sources asked; a limited search keeps the
    // first getSearchLimit() results. The domain is not used. Results replace those
    // of the previous search when they are delivered.
    void getContactsListAsync(const std::string &filter, const std::string &domain, int sourceFlags,
                              Aggregation aggregation);
    // The results of the latest delivered search, in list order.
    std::list<std::shared_ptr<SearchResult>> getLastSearch() const { return m_lastSearch; }

private:
    MagicSearch() = default;
    std::weak_ptr<Core> m_core;
    bool m_limited = false;
    unsigned int m_limit = 30;
    std::list<std::shared_ptr<MagicSearchListener>> m_listeners;
    std::list<std::shared_ptr<SearchResult>> m_lastSearch;
};

} // namespace tavrel
