// The SDK's contact search.
#include "sdk/MagicSearch.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/dav/CardDavSync.h"
#include "sdk/ldap/LdapSearchJob.h"

#include <QObject>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

namespace tavrel {

namespace {
// Whether the text, its ASCII letters in lower case, holds the filter (in lower case already):
// what lowerAscii(text).find(filter) tells, without a lowered copy of every contact's texts at
// every search.
bool holdsLowered(std::string_view text, std::string_view filter) {
    const auto lowered = [](char a, char b) {
        const auto c = static_cast<unsigned char>(a);
        return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) == b;
    };
    return std::search(text.begin(), text.end(), filter.begin(), filter.end(), lowered) != text.end();
}

bool matches(const std::shared_ptr<Friend> &contact, const std::string &filter) {
    if (filter.empty() || filter == "*")
        return true;
    if (holdsLowered(contact->getName(), filter) || holdsLowered(contact->getOrganization(), filter))
        return true;
    for (const auto &address : contact->getAddresses()) {
        if (address && holdsLowered(address->asStringUriOnly(), filter))
            return true;
    }
    return false;
}

bool matches(const std::shared_ptr<const Address> &address, const std::string &filter) {
    if (!address)
        return false;
    if (filter.empty() || filter == "*")
        return true;
    return holdsLowered(address->getDisplayName(), filter) || holdsLowered(address->asStringUriOnly(), filter);
}
} // namespace

MagicSearch::MagicSearch() : m_context(std::make_unique<QObject>()) {}

MagicSearch::~MagicSearch() {
    m_ldapJobs.clear();
    m_davJobs.clear();
}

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
    // The contacts already among the results (a contact may be in several lists): a set, as a
    // walk of the results per contact would make the search quadratic in the contacts.
    std::unordered_set<const Friend *> found;
    auto alreadyFound = [&found](const std::shared_ptr<Friend> &contact) { return found.count(contact.get()) != 0; };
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
                found.insert(contact.get());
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
            found.insert(contact.get());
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
            if (!wanted.empty() && wanted != "*" && !holdsLowered(number, wanted))
                continue;
            auto result = SearchResult::createPhoneNumber(number);
            result->setSourceFlags(directoryFlags);
            results.push_back(std::move(result));
        }
    }
    // The LDAP servers asked for this text: each answers on its own; results go out once all did.
    ++m_generation;
    m_ldapPending = 0;
    m_remoteFound.clear();
    // A query of an earlier search still running is dropped.
    m_davJobs.clear();
    const std::string text = filter == "*" ? std::string() : filter;
    if (sourceFlags & int(Source::LdapServers)) {
        for (const auto &directory : core->getRemoteContactDirectories()) {
            const auto params = directory->getLdapParams();
            if (directory->getType() != RemoteContactDirectory::Type::Ldap || !params || !directory->enabled() ||
                text.size() < directory->getMinCharacters())
                continue;
            LdapSearch::Query query;
            query.server = params->getServer();
            query.startTls = params->tlsEnabled();
            query.caFile = core->getLdapRootCa();
            query.bind = params->getAuthMethod() == Ldap::AuthMethod::Simple;
            query.bindDn = params->getBindDn();
            query.password = params->getPassword();
            query.baseObject = params->getBaseObject();
            query.filter = params->getFilter();
            query.text = text;
            query.nameAttributes = LdapSearch::attributeList(params->getNameAttribute());
            query.sipAttributes = LdapSearch::attributeList(params->getSipAttribute());
            query.sipDomain = params->getSipDomain();
            query.limit = directory->getLimit();
            query.timeoutSeconds = directory->getTimeout();
            std::weak_ptr<MagicSearch> weak = selfAs<MagicSearch>();
            const unsigned int generation = m_generation;
            const unsigned int number = ++m_lastJob;
            ++m_ldapPending;
            auto job = std::make_shared<LdapSearchJob>(
                m_context.get(), std::move(query), [weak, generation, number](const LdapSearch::Answer &answer) {
                    const auto self = weak.lock();
                    if (!self)
                        return;
                    std::list<std::shared_ptr<Friend>> found;
                    if (!answer.ok)
                        LoggingService::get()->write("tavrel", LogLevel::Warning, "LDAP search failed: " + answer.error);
                    for (const auto &entry : answer.entries) {
                        auto contact = Friend::create();
                        contact->setName(entry.name);
                        for (const auto &text : entry.addresses) {
                            if (const auto address = Address::parse(text))
                                contact->addAddress(address);
                        }
                        for (const auto &number : entry.numbers)
                            contact->addPhoneNumber(number);
                        found.push_back(std::move(contact));
                    }
                    self->remoteAnswered(number, generation, found, Source::LdapServers);
                });
            m_ldapJobs.emplace_back(number, std::move(job));
        }
    }
    if (sourceFlags & int(Source::RemoteCardDAV)) {
        for (const auto &directory : core->getRemoteContactDirectories()) {
            if (directory->getType() != RemoteContactDirectory::Type::CardDav || !directory->isQueried() ||
                !directory->enabled() || text.size() < directory->getMinCharacters())
                continue;
            std::weak_ptr<Core> weakCore = core;
            auto credentials = [weakCore](const std::string &realm) -> std::shared_ptr<const AuthInfo> {
                const auto owner = weakCore.lock();
                return owner ? owner->credentialForRealm(realm) : nullptr;
            };
            auto query = std::make_shared<CardDavSync>(std::weak_ptr<FriendList>(), core->getUserAgent(),
                                                       std::move(credentials), nullptr);
            std::weak_ptr<MagicSearch> weak = selfAs<MagicSearch>();
            std::weak_ptr<CardDavSync> weakQuery = query;
            const unsigned int generation = m_generation;
            const unsigned int number = ++m_lastJob;
            ++m_ldapPending;
            // Taken from iterate(): the query is released there, never inside its own callback.
            query->setFinished([weak, weakQuery, weakCore, generation, number](bool ok, const std::string &message) {
                const auto owner = weakCore.lock();
                if (!owner)
                    return;
                owner->post([weak, weakQuery, generation, number, ok, message] {
                    const auto self = weak.lock();
                    const auto running = weakQuery.lock();
                    if (!self || !running)
                        return;
                    std::list<std::shared_ptr<Friend>> found;
                    if (!ok)
                        LoggingService::get()->write("tavrel", LogLevel::Warning, "CardDAV search failed: " + message);
                    for (const auto &card : ok ? running->queried() : std::vector<std::shared_ptr<Vcard>>())
                        if (auto contact = CardDavSync::contactOf(card))
                            found.push_back(std::move(contact));
                    self->remoteAnswered(number, generation, found, Source::RemoteCardDAV);
                });
            });
            m_davJobs.emplace_back(number, query);
            query->startQuery(QUrl(QString::fromStdString(directory->getServerUrl())), QString::fromStdString(text),
                              directory->getLimit());
        }
    }
    if (m_ldapPending > 0) {
        m_waitingResults = std::move(results);
        return;
    }
    deliver(std::move(results));
}

void MagicSearch::remoteAnswered(unsigned int job, unsigned int generation,
                                 const std::list<std::shared_ptr<Friend>> &found, Source source) {
    // The job that answered has handed its answer over: an LDAP job's thread ends at once
    // (joined here), a CardDAV query is released.
    m_ldapJobs.remove_if([job](const auto &entry) { return entry.first == job; });
    m_davJobs.remove_if([job](const auto &entry) { return entry.first == job; });
    if (generation != m_generation || m_ldapPending <= 0)
        return;
    for (const auto &contact : found)
        m_remoteFound.emplace_back(contact, source);
    if (--m_ldapPending > 0)
        return;
    auto results = std::move(m_waitingResults);
    m_waitingResults.clear();
    // LDAP entries first, then the CardDAV cards, whichever answered first.
    for (const Source wanted : {Source::LdapServers, Source::RemoteCardDAV}) {
        for (const auto &[contact, from] : m_remoteFound) {
            if (from != wanted)
                continue;
            auto result = SearchResult::create(contact);
            result->setSourceFlags(int(from));
            results.push_back(std::move(result));
        }
    }
    m_remoteFound.clear();
    deliver(std::move(results));
}

void MagicSearch::deliver(std::list<std::shared_ptr<SearchResult>> results) {
    auto core = m_core.lock();
    if (!core)
        return;
    if (m_limited && results.size() > m_limit)
        results.resize(m_limit);
    std::weak_ptr<MagicSearch> weak = selfAs<MagicSearch>();
    const unsigned int number = m_generation;
    // Moved, not copied: an answer may hold every contact.
    core->post([weak, results = std::move(results), number]() mutable {
        auto search = weak.lock();
        if (!search)
            return;
        search->m_lastSearch = std::move(results);
        search->m_lastSearchNumber = number;
        for (const auto &listener : std::list(search->m_listeners)) {
            if (std::find(search->m_listeners.begin(), search->m_listeners.end(), listener) != search->m_listeners.end())
                listener->onSearchResultsReceived(search);
        }
    });
}

} // namespace tavrel
