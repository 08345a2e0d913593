#include "SearchAnswerOrder.h"

#include "tool/enum/TavrelEnums.h"
#include "tool/Utils.h"

#include "sdk/Friend.h"
#include "sdk/SearchResult.h"
#include "sdk/Vcard.h"

#include <algorithm>

namespace {
// The text in lower case, as QString::toLower gives it. An ASCII text (most names) is lowered
// as it is copied: one pass and one string, where decoding and then lowering made two of each,
// for every contact of every answer.
QString lowerCase(const std::string &text) {
    QString lower(qsizetype(text.size()), Qt::Uninitialized);
    QChar *out = lower.data();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            return Utils::coreStringToAppString(text).toLower();
        *out++ = QChar(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    }
    return lower;
}

// The lower-case full name a contact's object will sort by, read from the SDK's contact as its
// model reads it: the card's full name, else the name, else the organisation, else given and
// family names.
QString sortNameOf(const tavrel::Friend &contact) {
    const auto vcard = contact.getVcard();
    std::string name = vcard ? vcard->getFullName() : std::string();
    if (name.empty())
        name = contact.getName();
    if (name.empty())
        name = contact.getOrganization();
    if (name.empty() && vcard)
        name = vcard->getGivenName() + " " + vcard->getFamilyName();
    return lowerCase(name);
}
} // namespace

SearchAnswerOrder::SearchAnswerOrder(const std::list<std::shared_ptr<tavrel::SearchResult>> &results,
                                     const QString &search) {
    const int directoryBits =
        int(TavrelEnums::MagicSearchSource::LdapServers) | int(TavrelEnums::MagicSearchSource::RemoteCardDAV);
    m_keyed.reserve(results.size());
    for (const auto &result : results) {
        if (!result)
            continue;
        Keyed entry;
        entry.first = (result->getSourceFlags() & directoryBits) != 0;
        entry.position = m_keyed.size();
        if (const auto contact = result->getFriend()) {
            // Stored, or else in the directory's list: first either way.
            entry.first = true;
            entry.contact = true;
            entry.name = sortNameOf(*contact);
        }
        entry.isSearch = entry.name == search;
        entry.result = result;
        m_keyed.push_back(std::move(entry));
    }
}

bool SearchAnswerOrder::before(const Keyed &a, const Keyed &b) {
    if (a.first != b.first)
        return a.first;
    if (a.isSearch != b.isSearch)
        return a.isSearch;
    if (const int names = QString::compare(a.name, b.name); names != 0)
        return names < 0;
    // A strict order over all results: a sort of part of them, then of the rest, gives what
    // one stable sort of the whole answer gives.
    return a.position < b.position;
}

bool SearchAnswerOrder::isStarredContact(const Keyed &entry) {
    const auto contact = entry.result->getFriend();
    return contact && contact->getStarred();
}

SearchAnswerOrder::Results SearchAnswerOrder::firstResults() {
    Results first;
    if (m_keyed.size() <= kAnswerShownEarly)
        return first;
    // Contacts only: a bare address or number gets a new contact at each building, and the
    // whole answer would then hold another object for it. The entries that come first without
    // a contact (directory results) are few; with them the sorted part holds the first rows.
    const size_t uncontacted =
        size_t(std::count_if(m_keyed.cbegin(), m_keyed.cend(), [](const Keyed &e) { return e.first && !e.contact; }));
    const size_t prefix = std::min(m_keyed.size(), kFirstRows + uncontacted);
    if (m_sorted < prefix) {
        std::partial_sort(m_keyed.begin() + qsizetype(m_sorted), m_keyed.begin() + qsizetype(prefix), m_keyed.end(), before);
        m_sorted = prefix;
    }
    // Taken from an ordered walk: the first kFirstRows contacts, then the starred ones up to
    // kFirstRows more. False once no more are wanted.
    size_t starred = 0;
    const auto take = [&first, &starred](const std::shared_ptr<tavrel::SearchResult> &result) {
        const auto contact = result->getFriend();
        if (!contact)
            return true;
        if (first.size() < kFirstRows) {
            first.push_back(result);
        } else if (contact->getStarred()) {
            first.push_back(result);
            ++starred;
        }
        return starred < kFirstRows;
    };
    for (size_t i = 0; i < m_sorted; ++i)
        if (!take(m_keyed[i].result))
            break;
    if (first.size() < kFirstRows) {
        // Fewer contacts than the first rows (the answer is mostly addresses): the whole answer
        // in order, as its walk would take them.
        first.clear();
        starred = 0;
        for (const auto &result : all())
            if (!take(result))
                break;
        return first;
    }
    // The starred among the rest, which all come after the sorted part: the first of them in
    // order, without sorting the rest.
    std::vector<Keyed> rest;
    for (size_t i = m_sorted; i < m_keyed.size(); ++i)
        if (isStarredContact(m_keyed[i]))
            rest.push_back(m_keyed[i]);
    const size_t wanted = std::min(rest.size(), kFirstRows - starred);
    std::partial_sort(rest.begin(), rest.begin() + qsizetype(wanted), rest.end(), before);
    for (size_t i = 0; i < wanted; ++i)
        first.push_back(rest[i].result);
    return first;
}

SearchAnswerOrder::Results SearchAnswerOrder::all() {
    if (m_sorted < m_keyed.size()) {
        std::sort(m_keyed.begin() + qsizetype(m_sorted), m_keyed.end(), before);
        m_sorted = m_keyed.size();
    }
    Results ordered;
    ordered.reserve(m_keyed.size());
    for (const auto &entry : m_keyed)
        ordered.push_back(entry.result);
    return ordered;
}

std::vector<QString> SearchAnswerOrder::sortNamesInSearchOrder() const {
    std::vector<QString> names(m_keyed.size());
    for (const auto &entry : m_keyed)
        names[entry.position] = entry.name;
    return names;
}
