// The results of a contact search put in the order the views sort them in; SDK thread.
#pragma once

#include <QString>

#include <list>
#include <memory>
#include <vector>

namespace tavrel {
class SearchResult;
}

// Stored and directory contacts first, then by lower-case full name, a name equal to the search
// text first, results of one key in the order the search gave them. Each result's key is read
// once. A large answer's first rows are put in order before the rest, so that they can cross
// to the views while the rest is sorted.
class SearchAnswerOrder {
public:
    using Results = std::vector<std::shared_ptr<tavrel::SearchResult>>;

    // Answers of more results than this show their first rows before the rest is built: a
    // smaller one is built in a few tens of milliseconds, and its first rows came no sooner for
    // being sent ahead (1,000 contacts), its rest going in while the first rows' items were made.
    static constexpr size_t kAnswerShownEarly = 2000;
    // The first rows of such an answer: more than a tall window's page.
    static constexpr size_t kFirstRows = 100;

    SearchAnswerOrder(const std::list<std::shared_ptr<tavrel::SearchResult>> &results, const QString &search);

    // The first kFirstRows contacts in order, then the starred ones among the others (the
    // favourites' section shows them all), up to kFirstRows of them, in order; empty for a
    // small answer. Sorts only the part of the answer that holds them.
    Results firstResults();
    // The whole answer in order.
    Results all();
    // Each result's sort name (empty for a bare address or number), in the search's order.
    std::vector<QString> sortNamesInSearchOrder() const;

private:
    struct Keyed {
        bool first = false;    // a stored or directory contact
        bool contact = false;  // the result is a contact, not a bare address or number
        bool isSearch = false; // the name is the search text
        QString name;
        size_t position = 0; // in the search's answer: the order of equal keys
        std::shared_ptr<tavrel::SearchResult> result;
    };
    static bool before(const Keyed &a, const Keyed &b);
    static bool isStarredContact(const Keyed &entry);

    std::vector<Keyed> m_keyed;
    // m_keyed[0, m_sorted) is in order and holds the smallest keys.
    size_t m_sorted = 0;
};
