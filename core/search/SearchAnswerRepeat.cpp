/*
 * Compares a new answer with the one remembered, result by result, so that an unchanged one need
 * not be sorted and built again. Both remember and repeats turn each result into a Seen through
 * seenIn, and a single result it refuses makes the whole answer count as new. What remember stores
 * stays valid until forget, or until the next remember, which begins by forgetting.
 */
#include "SearchAnswerRepeat.h"

#include "tool/enum/TavrelEnums.h"

#include "sdk/Friend.h"
#include "sdk/SearchResult.h"

#include <algorithm>

namespace {
constexpr int DirectoryBits =
    int(TavrelEnums::MagicSearchSource::LdapServers) | int(TavrelEnums::MagicSearchSource::RemoteCardDAV);
} // namespace

bool SearchAnswerRepeat::seenIn(const tavrel::SearchResult &result, Seen *seen) {
    auto contact = result.getFriend();
    if (!contact || (result.getSourceFlags() & DirectoryBits))
        return false;
    // Kept as a bare address for comparing, never followed. Read before the contact is moved away
    // on the next line.
    const auto list = contact->getFriendList();
    *seen = Seen{std::move(contact), list.get(), result.getSourceFlags()};
    return true;
}

bool SearchAnswerRepeat::repeats(const Results &results, const QString &search, bool showMe) const {
    if (!m_known || showMe != m_showMe || results.size() != m_entries.size())
        return false;
    // The sizes are equal here, so this iterator cannot pass the end of m_entries.
    auto expected = m_entries.cbegin();
    for (const auto &result : results) {
        Seen seen;
        if (!result || !seenIn(*result, &seen) || !(expected++)->sameAs(seen))
            return false;
    }
    // A name equal to either text sorted first in one answer and would not in the other.
    if (search != m_search)
        for (const QString &name : m_names)
            if (name == search || name == m_search)
                return false;
    return true;
}

void SearchAnswerRepeat::remember(const Results &results, const std::vector<QString> &sortNames, const QString &search,
                                  bool showMe) {
    forget();
    // Names and results pair by position; unequal counts leave nothing remembered.
    if (sortNames.size() != results.size())
        return;
    std::vector<Entry> entries;
    entries.reserve(results.size());
    for (const auto &result : results) {
        Seen seen;
        if (!result || !seenIn(*result, &seen))
            return;
        entries.push_back(Entry{seen.contact, seen.list, seen.flags});
    }
    m_entries = std::move(entries);
    m_names = sortNames;
    m_search = search;
    m_showMe = showMe;
    m_known = true;
}

void SearchAnswerRepeat::forget() {
    m_known = false;
    m_entries.clear();
    m_names.clear();
    m_search.clear();
}
