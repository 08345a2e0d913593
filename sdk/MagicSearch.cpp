// The SDK's contact search.
#include "sdk/MagicSearch.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/Core.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
bool matches(const std::shared_ptr<Friend> &contact, const std::string &filter) {
    if (filter.empty() || filter == "*")
        return true;
    if (lowerAscii(contact->getName()).find(filter) != std::string::npos)
        return true;
    for (const auto &address : contact->getAddresses()) {
        if (address && lowerAscii(address->asStringUriOnly()).find(filter) != std::string::npos)
            return true;
    }
    return false;
}

bool matches(const std::shared_ptr<const Address> &address, const std::string &filter) {
    if (!address)
        return false;
    if (filter.empty() || filter == "*")
        return true;
    return lowerAscii(address->getDisplayName()).find(filter) != std::string::npos ||
           lowerAscii(address->asStringUriOnly()).find(filter) != std::string::npos;
}
} // namespace

std::shared_ptr<MagicSearch> MagicSearch::create(const std::shared_ptr<Core> &core) {
    auto search = std::shared_ptr<MagicSearch>(new MagicSearch());
    search->m_core = core;
    return search;
}

void MagicSearch::addListener(const std::shared_ptr<MagicSearchListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void MagicSearch::removeListener(const std::shared_ptr<MagicSearchListener> &listener) {
    m_listeners.remove(listener);
}

void MagicSearch::getContactsListAsync(const std::string &filter, const std::string &, int sourceFlags,
                                       Aggregation) {
    auto core = m_core.lock();
    if (!core)
        return;
    core->contactSearchStarted();
    const std::string wanted = lowerAscii(filter);
    std::list<std::shared_ptr<SearchResult>> results;
    auto alreadyFound = [&results](const std::shared_ptr<Friend> &contact) {
        return std::any_of(results.begin(), results.end(),
                           [&contact](const auto &result) { return result->getFriend() == contact; });
    };
    const bool friends = sourceFlags & int(Source::Friends);
    const bool favourites = sourceFlags & int(Source::FavoriteFriends);
    if (friends || favourites) {
        for (const auto &list : core->getFriendsLists()) {
            for (const auto &contact : list->getFriends()) {
                if (!matches(contact, wanted) || alreadyFound(contact))
                    continue;
                const int flags = (friends ? int(Source::Friends) : 0) |
                                  (favourites && contact->getStarred() ? int(Source::FavoriteFriends) : 0);
                if (flags == 0)
                    continue;
                auto result = SearchResult::create(contact);
                result->setSourceFlags(flags);
                results.push_back(std::move(result));
            }
        }
    }
    // The directory sources asked for that the core has a directory of.
    int directoryFlags = 0;
    for (const auto &directory : core->getRemoteContactDirectories()) {
        if (directory->getType() == RemoteContactDirectory::Type::Ldap)
            directoryFlags |= sourceFlags & int(Source::LdapServers);
        else
            directoryFlags |= sourceFlags & int(Source::RemoteCardDAV);
    }
    if (directoryFlags != 0) {
        for (const auto &contact : core->directoryContacts()) {
            if (!matches(contact, wanted) || alreadyFound(contact))
                continue;
            auto result = SearchResult::create(contact);
            result->setSourceFlags(directoryFlags);
            results.push_back(std::move(result));
        }
        for (const auto &address : core->directoryAddresses()) {
            if (!matches(address, wanted))
                continue;
            auto result = SearchResult::create(address);
            result->setSourceFlags(directoryFlags);
            results.push_back(std::move(result));
        }
        for (const auto &number : core->directoryPhoneNumbers()) {
            if (!wanted.empty() && wanted != "*" && lowerAscii(number).find(wanted) == std::string::npos)
                continue;
            auto result = SearchResult::createPhoneNumber(number);
            result->setSourceFlags(directoryFlags);
            results.push_back(std::move(result));
        }
    }
    if (m_limited && results.size() > m_limit)
        results.resize(m_limit);
    std::weak_ptr<MagicSearch> weak = selfAs<MagicSearch>();
    core->post([weak, results]() {
        auto search = weak.lock();
        if (!search)
            return;
        search->m_lastSearch = results;
        for (const auto &listener : std::list(search->m_listeners)) {
            if (std::find(search->m_listeners.begin(), search->m_listeners.end(), listener) != search->m_listeners.end())
                listener->onSearchResultsReceived(search);
        }
    });
}

} // namespace tavrel
