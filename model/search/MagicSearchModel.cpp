/*
 * Drives one SDK search object and feeds what it finds into the contact caches. A search sets the
 * result limit, trims the sources by the settings and starts asynchronously; the answer comes back
 * through the listener callback. The callback first passes the results on by signal, then records
 * each contact with the friends manager and files LDAP contacts in the LDAP list. Searches and
 * callbacks share the last filter text and the answered search number, which let a receiver match
 * an answer to its request.
 */
#include "MagicSearchModel.h"

#include "model/core/CoreModel.h"
#include "model/friend/FriendsManager.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"

#include "tool/Utils.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"

#include <QDebug>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(MagicSearchModel)

MagicSearchModel::MagicSearchModel(const std::shared_ptr<tavrel::MagicSearch> &search, QObject *parent)
    : ::Listener<tavrel::MagicSearch, tavrel::MagicSearchListener>(search) {
    Thread::mustBeInTavrelThread(getClassName());
    setParent(parent);
    // Not owning: the listener base removes it from the search before this object is freed, so
    // the model never keeps itself alive through its own registration.
    setSelf(std::shared_ptr<tavrel::MagicSearchListener>(static_cast<tavrel::MagicSearchListener *>(this),
                                                         [](tavrel::MagicSearchListener *) {}));
}

MagicSearchModel::~MagicSearchModel() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
    // Drops the registration while the object is still whole. The pointer's deleter is empty, so
    // this releases no memory.
    setSelf(nullptr);
}

// An empty filter or "*" asks for everything: LDAP then stays only with synchronisation on, and
// CardDAV only when no minimum length is set. Other filters never lose LDAP, and lose CardDAV when
// too short: with a minimum of 3, "al" drops it and "ali" keeps it. Sources are only removed,
// never added to what the caller asked for.
int MagicSearchModel::adjustedSourceFlags(const QString &lowerFilter, int sourceFlags, bool syncLdap,
                                          int cardDavMinimum) {
    const int ldap = int(TavrelEnums::MagicSearchSource::LdapServers);
    const int cardDav = int(TavrelEnums::MagicSearchSource::RemoteCardDAV);
    if (lowerFilter.isEmpty() || lowerFilter == u"*"_s) {
        if (!syncLdap)
            sourceFlags &= ~ldap;
        if (cardDavMinimum > 0)
            sourceFlags &= ~cardDav;
    } else if (lowerFilter.size() < cardDavMinimum) {
        sourceFlags &= ~cardDav;
    }
    return sourceFlags;
}

unsigned int MagicSearchModel::search(const QString &filter, int sourceFlags, TavrelEnums::MagicSearchAggregation aggregation,
                              int maxResults) {
    Thread::mustBeInTavrelThread(log().arg(u"void MagicSearchModel::search()"_s));
    // Stored before the check for a search object, so getLastSearch gives this text even when 0 is
    // returned.
    m_lastSearch = filter.toLower();
    // The limit has to be on the search object before the request starts, since it is not an
    // argument of the request.
    setMaxResults(maxResults);
    const auto settings = SettingsModel::getInstance();
    // Without settings the rules run with synchronisation off and minimum 0: a match-all search
    // drops LDAP and keeps CardDAV.
    const int flags = adjustedSourceFlags(m_lastSearch, sourceFlags, settings && settings->getSyncLdapContacts(),
                                          settings ? settings->getCardDAVMinCharResearch() : 0);
    // The text may be a number or a name: it goes through the redaction.
    qInfo().noquote() << log().arg(
        u"Searching %1 from %2 with limit %3"_s.arg(PrivacyPolicy::redactLog(m_lastSearch)).arg(flags).arg(maxResults));
    if (!m_monitor)
        return 0;
    // The request itself gives no result here, so a start is recognised by the number changing: 4
    // before and 5 after returns 5, while 4 both times returns 0.
    const unsigned int before = m_monitor->getSearchNumber();
    // The SDK gets an empty text for "*", while m_lastSearch keeps the star.
    m_monitor->getContactsListAsync(
        m_lastSearch == u"*"_s ? std::string() : Utils::appStringToCoreString(m_lastSearch), std::string(), flags,
        TavrelEnums::toTavrel(aggregation));
    const unsigned int started = m_monitor->getSearchNumber();
    return started != before ? started : 0;
}

int MagicSearchModel::getMaxResults() const {
    if (!m_monitor || !m_monitor->getLimitedSearch())
        return -1;
    return int(m_monitor->getSearchLimit());
}

void MagicSearchModel::setMaxResults(int maxResults) {
    if (!m_monitor)
        return;
    // Zero and negative values all switch the limit off. The signal carries the value passed in,
    // whereas getMaxResults then answers -1: setMaxResults(0) emits 0.
    if (maxResults <= 0) {
        if (!m_monitor->getLimitedSearch())
            return;
        m_monitor->setLimitedSearch(false);
        emit maxResultsChanged(maxResults);
        return;
    }
    // The stored limit counts only while limiting is on. After it was switched off, setting the
    // same number again must still switch it on and emit.
    if (m_monitor->getLimitedSearch() && int(m_monitor->getSearchLimit()) == maxResults)
        return;
    m_monitor->setLimitedSearch(true);
    m_monitor->setSearchLimit(unsigned(maxResults));
    emit maxResultsChanged(maxResults);
}

void MagicSearchModel::onSearchResultsReceived(const std::shared_ptr<tavrel::MagicSearch> &search) {
    // Read in place: an answer may hold every contact.
    static const std::list<std::shared_ptr<tavrel::SearchResult>> none;
    const auto &results = search ? search->getLastSearch() : none;
    // Set before the signal, so a directly connected handler can already compare it with the
    // number that search() returned.
    m_answeredSearchNumber = search ? search->getLastSearchNumber() : 0;
    qInfo().noquote() << log().arg(u"SDK send callback: onSearchResultsReceived : %1 results."_s.arg(results.size()));
    const auto appList = ToolModel::getAppFriendList();
    const auto ldapList = ToolModel::getLdapFriendList();
    emit searchResultsReceived(results);
    const auto manager = FriendsManager::getInstance();
    for (const auto &result : results) {
        // A result may be a bare address or number without a contact; there is nothing to file for
        // it.
        const auto contact = result ? result->getFriend() : nullptr;
        if (!contact)
            continue;
        if (const auto address = contact->getAddress()) {
            // The address's URI is the manager's key: read once for both (an answer may hold
            // every contact, each read builds the URI anew).
            const QString uri = Utils::coreStringToAppString(address->asStringUriOnly());
            manager->appendUnknownFriend(uri, contact);
            // Once the manager holds a contact for this URI, the entry among the other addresses
            // is out of date and is taken out.
            if (manager->isInOtherAddresses(uri))
                manager->removeOtherAddress(uri);
        }
        // The caching above applies to contacts from any source; from here on only LDAP results go
        // further, and only when the LDAP list exists.
        if (!ldapList || !result->hasSourceFlag(int(TavrelEnums::MagicSearchSource::LdapServers)))
            continue;
        const auto list = contact->getFriendList();
        // A contact already filed in the application's own list stays there and is not filed in
        // the LDAP list as well.
        const bool inAppList = list && list->getDisplayName() == "app_friends";
        if (!inAppList)
            updateFriendListWithFriend(contact, ldapList);
    }
    Q_UNUSED(appList)
}

void MagicSearchModel::updateFriendListWithFriend(const std::shared_ptr<tavrel::Friend> &contact,
                                                  std::shared_ptr<tavrel::FriendList> list) {
    Thread::mustBeInTavrelThread(log().arg(u"void MagicSearchModel::updateFriendListWithFriend()"_s));
    // A contact already in the list is left alone, which avoids a needless removal and re-adding
    // each time a search finds it again.
    if (!contact || !list || ToolModel::friendIsInFriendList(list, contact))
        return;
    // Addresses are tried before numbers, and the first match ends the method. One held contact is
    // thus replaced per call, without friendCreated, because the list already knew that person.
    for (const auto &address : contact->getAddresses()) {
        if (const auto held = list->findFriendByAddress(address)) {
            list->removeFriend(held);
            list->addFriend(contact);
            return;
        }
    }
    for (const auto &number : contact->getPhoneNumbers()) {
        if (const auto held = list->findFriendByPhoneNumber(number)) {
            list->removeFriend(held);
            list->addFriend(contact);
            return;
        }
    }
    // The identity goes through the redaction: it is a person's address.
    const auto address = contact->getAddress();
    qInfo().noquote() << log().arg(u"Adding Friend: %1"_s.arg(PrivacyPolicy::redactLog(
                             address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString())));
    // Reached only when no address or number matched. The contact joins the list before the
    // signal, so directly connected handlers find it there.
    list->addFriend(contact);
    if (const auto coreModel = CoreModel::getInstance())
        emit coreModel->friendCreated(contact);
}
