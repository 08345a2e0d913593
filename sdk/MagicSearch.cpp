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
    std::list<std::shared_ptr<Friend>> found;
    if (sourceFlags & int(Source::Friends)) {
        const std::string wanted = lowerAscii(filter);
        for (const auto &list : core->getFriendsLists()) {
            for (const auto &contact : list->getFriends()) {
                if (matches(contact, wanted) && std::find(found.begin(), found.end(), contact) == found.end())
                    found.push_back(contact);
            }
        }
    }
    const int directories = int(Source::LdapServers) | int(Source::RemoteCardDAV);
    if ((sourceFlags & directories) && !core->getRemoteContactDirectories().empty()) {
        const std::string wanted = lowerAscii(filter);
        for (const auto &contact : core->directoryContacts()) {
            if (matches(contact, wanted) && std::find(found.begin(), found.end(), contact) == found.end())
                found.push_back(contact);
        }
    }
    std::list<std::shared_ptr<SearchResult>> results;
    for (const auto &contact : found)
        results.push_back(SearchResult::create(contact));
    if ((sourceFlags & directories) && !core->getRemoteContactDirectories().empty()) {
        const std::string wanted = lowerAscii(filter);
        for (const auto &address : core->directoryAddresses()) {
            if (matches(address, wanted))
                results.push_back(SearchResult::create(address));
        }
    }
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
