// Runs contact searches over one SDK search object, hands the results on and files the contacts found; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/FriendList.h"
#include "sdk/MagicSearch.h"
#include "sdk/MagicSearchListener.h"
#include "tool/enum/TavrelEnums.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>

// Registered on the SDK search for its whole life (removed by the listener base when it goes);
// owned by a shared pointer whose deleter is deleteLater. A new search replaces the previous
// one on the same search object.
class MagicSearchModel : public ::Listener<tavrel::MagicSearch, tavrel::MagicSearchListener>,
                         public tavrel::MagicSearchListener,
                         public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    MagicSearchModel(const std::shared_ptr<tavrel::MagicSearch> &search, QObject *parent = nullptr);
    ~MagicSearchModel() override;

    // Starts the SDK search with the filter in lower case, the sources adjusted by the LDAP
    // synchronisation and CardDAV minimum-length settings, and the limit (below 1: none).
    // Returns the SDK's number of the search started (0: none started).
    unsigned int search(const QString &filter, int sourceFlags, TavrelEnums::MagicSearchAggregation aggregation,
                int maxResults);
    // The lower-cased filter of the latest search ("*" stays "*").
    QString getLastSearch() const { return m_lastSearch; }
    // The limit when limited search is on, else -1.
    int getMaxResults() const;
    void setMaxResults(int maxResults);
    // The sources a search with that filter asks: the settings' rules applied to sourceFlags.
    static int adjustedSourceFlags(const QString &lowerFilter, int sourceFlags, bool syncLdap, int cardDavMinimum);
    // Puts the contact into the list, in place of a contact there with one of its addresses or
    // numbers; a contact new to the list is announced (friendCreated).
    void updateFriendListWithFriend(const std::shared_ptr<tavrel::Friend> &contact,
                                    std::shared_ptr<tavrel::FriendList> list);

    // The SDK's number of the search whose results were received last (see searchResultsReceived).
    unsigned int getAnsweredSearchNumber() const { return m_answeredSearchNumber; }

    void onSearchResultsReceived(const std::shared_ptr<tavrel::MagicSearch> &search) override;

signals:
    // Every result of the search object's latest search (friends, bare addresses and numbers),
    // in the SDK's order; handlers connected directly run before the caches are filled.
    void searchResultsReceived(const std::list<std::shared_ptr<tavrel::SearchResult>> &results);
    void maxResultsChanged(int maxResults);

private:
    QString m_lastSearch;
    unsigned int m_answeredSearchNumber = 0;
};
