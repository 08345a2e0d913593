/*
 * Reads and changes the favourite star of a number through the contacts that carry it.
 * Construction reduces the number to a key once; reading looks that key up among the starred keys,
 * while writing hands the number itself to FavoriteStar. Every change here drops the shared
 * snapshot before it is announced, so that a listener that reads the star again does not get the
 * list from before the change.
 */
#include "HistoryFavorite.h"

#include "FavoriteNumber.h"
#include "FavoriteSnapshot.h"

namespace Dnd {

HistoryFavorite::HistoryFavorite(const QString &number, const QString &countryIso)
    : m_number(number), m_countryIso(countryIso), m_key(FavoriteNumber::canonicalKey(number, countryIso)) {}

bool HistoryFavorite::read(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Friend> &excluded) const {
    if (m_key.isEmpty() || !core)
        return false;
    const QStringList keys = excluded
                                 ? FavoriteStar::starredKeys(favoriteNumbersOf(core, excluded), m_countryIso)
                                 : favoriteKeysSnapshot(core, m_countryIso);
    return FavoriteStar::isStarredKey(keys, m_key);
}

FavoriteStar::FavoriteResult HistoryFavorite::write(const std::shared_ptr<tavrel::Core> &core,
                                                    const FavoriteStar::SdkContactBookPort::ListFactory &listFactory,
                                                    bool starred, const FavoriteAnnounce &announce) const {
    if (m_key.isEmpty() || !core)
        return {};
    FavoriteStar::SdkContactBookPort port(core, listFactory);
    const FavoriteStar::FavoriteResult result = FavoriteStar::setFavorite(port, m_number, starred, m_countryIso);
    // Without a changed contact the snapshot still holds, so it is kept and nobody is told.
    if (result.changedIds.isEmpty())
        return result;
    invalidateFavoriteSnapshot();
    const bool created = result.status == FavoriteStar::StarStatus::CreatedContact;
    for (const QString &id : result.changedIds) {
        // An id that the port cannot resolve is skipped; the others are still announced, all with
        // the same created flag.
        const auto contact = port.contact(id);
        if (contact && announce)
            announce(contact, created);
    }
    return result;
}

void setContactStarred(const std::shared_ptr<tavrel::Friend> &contact, bool starred, const FavoriteAnnounce &announce) {
    if (!contact)
        return;
    contact->setStarred(starred);
    invalidateFavoriteSnapshot();
    if (announce)
        announce(contact, false);
}

} // namespace Dnd
