// The SDK's contact search over the core's friend lists, answered from iterate(); SDK thread.
#pragma once

#include "sdk/Friend.h"
#include "sdk/MagicSearchListener.h"
#include "sdk/Object.h"
#include "sdk/SearchResult.h"

#include <list>
#include <memory>
#include <string>

class QObject;

namespace tavrel {

class CardDavSync;
class Core;
class LdapSearchJob;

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
    // Ends the LDAP searches still running (waits for each, at most its timeout).
    ~MagicSearch();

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
    //
    // With the LdapServers source, every enabled LDAP directory of the core whose minimum
    // length the filter reaches is asked too (LdapSearch, off the SDK thread); its entries come
    // as contacts in no list after the others, with the LdapServers bit, and the results are
    // delivered once every directory answered (one that fails adds nothing; the reason is
    // logged). A later search drops the answers of an earlier one.
    //
    // With the RemoteCardDAV source, every enabled queried CardDAV directory of the core
    // (RemoteContactDirectory::createCardDav) whose minimum length the filter reaches is asked
    // the same way (CardDavSync::startQuery, at most its limit of cards): its cards come as
    // contacts in no list with the RemoteCardDAV bit, after the LDAP entries.
    void getContactsListAsync(const std::string &filter, const std::string &domain, int sourceFlags,
                              Aggregation aggregation);
    // The results of the latest delivered search, in list order.
    const std::list<std::shared_ptr<SearchResult>> &getLastSearch() const { return m_lastSearch; }
    // Each search started gets the next number (from 1): the number of the latest search
    // started, and that of the search whose results getLastSearch() holds (0 before any). A
    // search replaced before it answered never delivers, so a caller matches answers by number.
    unsigned int getSearchNumber() const { return m_generation; }
    unsigned int getLastSearchNumber() const { return m_lastSearchNumber; }

private:
    MagicSearch();
    void deliver(std::list<std::shared_ptr<SearchResult>> results);
    // A directory's answer to the search of that generation; its results carry the source bit.
    void remoteAnswered(unsigned int job, unsigned int generation, const std::list<std::shared_ptr<Friend>> &found,
                        Source source);
    std::weak_ptr<Core> m_core;
    // Receives the LDAP answers in the SDK thread; declared before the jobs, which end first.
    std::unique_ptr<QObject> m_context;
    std::list<std::pair<unsigned int, std::shared_ptr<LdapSearchJob>>> m_ldapJobs; // by job number
    std::list<std::pair<unsigned int, std::shared_ptr<CardDavSync>>> m_davJobs;    // by job number
    unsigned int m_lastJob = 0;
    unsigned int m_generation = 0;
    int m_ldapPending = 0;
    std::list<std::shared_ptr<SearchResult>> m_waitingResults;
    std::list<std::pair<std::shared_ptr<Friend>, Source>> m_remoteFound;
    bool m_limited = false;
    unsigned int m_limit = 30;
    std::list<std::shared_ptr<MagicSearchListener>> m_listeners;
    std::list<std::shared_ptr<SearchResult>> m_lastSearch;
    unsigned int m_lastSearchNumber = 0;
};

} // namespace tavrel
