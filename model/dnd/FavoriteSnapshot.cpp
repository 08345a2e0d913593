/*
 * Collects the numbers of starred contacts and caches their canonical keys in one process-wide
 * snapshot. favoriteKeysSnapshot rebuilds it when the valid flag is down or the core or country
 * differs, and otherwise returns the stored keys. invalidateFavoriteSnapshot touches only two
 * atomics, the flag and the counter, so it can run in another thread; the other fields are left to
 * the SDK thread.
 */
#include "FavoriteSnapshot.h"

#include "FavoriteStar.h"

#include <atomic>

namespace Dnd {

namespace {
std::atomic<int> &invalidations() {
    static std::atomic<int> count{0};
    return count;
}

struct FavoriteSnapshot {
    const tavrel::Core *core = nullptr; // identity only, never dereferenced
    QString countryIso;
    // Atomic: a friend announcement may make it stale from whichever thread emits it.
    std::atomic<bool> valid{false};
    QStringList keys;
};

FavoriteSnapshot &favoriteSnapshot() {
    static FavoriteSnapshot snapshot;
    return snapshot;
}
} // namespace

QStringList favoriteNumbersOf(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Friend> &excluded) {
    QStringList numbers;
    if (!core)
        return numbers;
    const auto add = [&numbers](const std::string &text) {
        const QString number = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // Repeats are found by exact text, so two spellings of one number both stay here;
        // FavoriteStar::starredKeys merges them once they give the same key.
        if (!number.isEmpty() && !numbers.contains(number))
            numbers << number;
    };
    for (const auto &list : core->getFriendsLists()) {
        for (const auto &contact : list->getFriends()) {
            if (!contact || !contact->getStarred() || (excluded && contact == excluded))
                continue;
            for (const auto &phone : contact->getPhoneNumbers())
                add(phone);
            for (const auto &address : contact->getAddresses()) {
                if (address)
                    add(address->asStringUriOnly());
            }
        }
    }
    return numbers;
}

QStringList favoriteKeysSnapshot(const std::shared_ptr<tavrel::Core> &core, const QString &countryIso) {
    auto &snapshot = favoriteSnapshot();
    // There is room for one core and one country: asking in turn for two countries rebuilds the
    // keys at every call.
    if (!snapshot.valid || snapshot.core != core.get() || snapshot.countryIso != countryIso) {
        snapshot.keys = FavoriteStar::starredKeys(favoriteNumbersOf(core, nullptr), countryIso);
        snapshot.core = core.get();
        snapshot.countryIso = countryIso;
        snapshot.valid = true;
    }
    return snapshot.keys;
}

void invalidateFavoriteSnapshot() {
    favoriteSnapshot().valid = false;
    ++invalidations();
}

int favoriteSnapshotInvalidations() {
    return invalidations().load();
}

} // namespace Dnd
