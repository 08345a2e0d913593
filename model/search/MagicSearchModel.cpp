#include "MagicSearchModel.h"

#include "model/friend/FriendsManager.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QDebug>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(MagicSearchModel)

MagicSearchModel::MagicSearchModel(const std::shared_ptr<tavrel::MagicSearch> &search, QObject *parent)
    : ::Listener<tavrel::MagicSearch, tavrel::MagicSearchListener>(search) {
    setParent(parent);
    // Not owning: the listener base removes it from the search before this object is freed.
    setSelf(std::shared_ptr<tavrel::MagicSearchListener>(static_cast<tavrel::MagicSearchListener *>(this),
                                                         [](tavrel::MagicSearchListener *) {}));
}

MagicSearchModel::~MagicSearchModel() {
    setSelf(nullptr);
}

void MagicSearchModel::search(const QString &filter, int sourceFlags, TavrelEnums::MagicSearchAggregation aggregation,
                              int maxResults) {
    Thread::mustBeInTavrelThread(log().arg(u"void MagicSearchModel::search()"_s));
    Q_UNUSED(maxResults)
    m_lastSearch = filter.toLower();
    if (!m_monitor)
        return;
    m_monitor->getContactsListAsync(Utils::appStringToCoreString(m_lastSearch), std::string(), sourceFlags,
                                    TavrelEnums::toTavrel(aggregation));
}

void MagicSearchModel::onSearchResultsReceived(const std::shared_ptr<tavrel::MagicSearch> &search) {
    const auto results = search ? search->getLastSearch() : std::list<std::shared_ptr<tavrel::SearchResult>>();
    // A friend found for an address whose look-up started a directory search becomes an
    // unknown friend of that address.
    const auto manager = FriendsManager::getInstance();
    for (const auto &result : results) {
        const auto contact = result ? result->getFriend() : nullptr;
        if (!contact)
            continue;
        for (const auto &address : contact->getAddresses()) {
            const QString uri = Utils::coreStringToAppString(address->asStringUriOnly());
            if (manager->isInOtherAddresses(uri)) {
                manager->appendUnknownFriend(address, contact);
                manager->removeOtherAddress(uri);
            }
        }
    }
    emit searchResultsReceived(results);
}
