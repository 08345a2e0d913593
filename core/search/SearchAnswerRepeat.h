// Whether a contact search's answer repeats the one before it; SDK thread.
#pragma once

#include <QString>

#include <list>
#include <memory>
#include <vector>

namespace tavrel {
class Friend;
class FriendList;
class SearchResult;
} // namespace tavrel

// A key typed onto a text most contacts match ("m", "ma", "mar" ...) often finds the same
// contacts again. Such an answer changes no row: the rows are the same objects in the same
// order, so sorting it and building its rows again (a few tens of milliseconds at 10,000
// contacts) is skipped, and the views learn only that the new text is answered.
//
// An answer repeats the one remembered when it holds the same stored contacts, each in the same
// list, with the same source flags, in the same order, for the same choice of showing the
// user's own address; and when no contact is named as either text, as a name equal to the
// search text sorts first. Answers with a directory's results or bare addresses and numbers are
// never taken as repeats: their contacts are made again for each search.
class SearchAnswerRepeat {
public:
    using Results = std::list<std::shared_ptr<tavrel::SearchResult>>;

    bool repeats(const Results &results, const QString &search, bool showMe) const;
    // An answer built in full: its results in the search's order and each contact's sort name
    // (the lower-case full name the rows sort by), in the same order. An answer holding other
    // kinds of results is not remembered.
    void remember(const Results &results, const std::vector<QString> &sortNames, const QString &search, bool showMe);
    // A contact of the answer changed (its name may have): the next answer is built in full.
    void forget();

private:
    // A stored contact's result as an answer holds it.
    struct Seen {
        std::shared_ptr<tavrel::Friend> contact;
        const tavrel::FriendList *list = nullptr;
        int flags = 0;
    };
    // A result remembered. The contact is not held: the list that remembers it may go in the
    // GUI thread, where no SDK object may end; one that went since matches nothing.
    struct Entry {
        std::weak_ptr<tavrel::Friend> contact;
        const tavrel::FriendList *list = nullptr;
        int flags = 0;
        bool sameAs(const Seen &seen) const {
            return list == seen.list && flags == seen.flags && contact.lock() == seen.contact;
        }
    };
    // The stored contact of a result; false for any other kind of result.
    static bool seenIn(const tavrel::SearchResult &result, Seen *seen);

    bool m_known = false;
    bool m_showMe = false;
    QString m_search;
    std::vector<Entry> m_entries;
    std::vector<QString> m_names;
};
