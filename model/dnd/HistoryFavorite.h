// The favourite star of a call-history number, and starring one contact directly; SDK thread.
#pragma once

#include "FavoriteStar.h"

#include "sdk/Core.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"

#include <QString>
#include <functional>
#include <memory>

namespace Dnd {

// Told of each contact a star change touched: created is true for a new minimal contact.
using FavoriteAnnounce = std::function<void(const std::shared_ptr<tavrel::Friend> &, bool created)>;

// The star is the starred flag of the contacts carrying the number, kept with them by the SDK.
class HistoryFavorite {
public:
    HistoryFavorite(const QString &number, const QString &countryIso);

    const QString &key() const { return m_key; }
    // A number without a comparable key shows no star and takes no star requests.
    bool canFavorite() const { return !m_key.isEmpty(); }
    // Whether a starred contact carries the number. With an excluded contact (one being removed
    // and still in its list) the keys are computed afresh without it; else from the snapshot.
    bool read(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Friend> &excluded) const;
    // Stars the first contact carrying the number, or creates a minimal one in the factory's
    // list; unstarring clears every contact carrying it.
    FavoriteStar::FavoriteResult write(const std::shared_ptr<tavrel::Core> &core,
                                       const FavoriteStar::SdkContactBookPort::ListFactory &listFactory, bool starred,
                                       const FavoriteAnnounce &announce) const;

private:
    QString m_number;
    QString m_countryIso;
    QString m_key;
};

// Sets the contact's star, makes the snapshot stale and announces the change; null: nothing.
void setContactStarred(const std::shared_ptr<tavrel::Friend> &contact, bool starred, const FavoriteAnnounce &announce);

} // namespace Dnd
