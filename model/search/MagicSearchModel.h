// Wraps the SDK contact search: starts searches and relays their results; SDK thread.
// MINIMAL PLACEHOLDER of the contacts issue: the source bits are passed as given (the LDAP
// synchronisation and CardDAV minimum-length settings do not exist yet) and the maximum number
// of results is not applied. The contacts issue completes it behind the same operations.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/MagicSearch.h"
#include "sdk/MagicSearchListener.h"
#include "tool/enum/TavrelEnums.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>

// Registered on the SDK search for its whole life (removed by the listener base when it goes);
// owned by a shared pointer whose deleter is deleteLater.
class MagicSearchModel : public ::Listener<tavrel::MagicSearch, tavrel::MagicSearchListener>,
                         public tavrel::MagicSearchListener,
                         public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    MagicSearchModel(const std::shared_ptr<tavrel::MagicSearch> &search, QObject *parent = nullptr);
    ~MagicSearchModel() override;

    // Starts the SDK search with the filter in lower case; results come as searchResultsReceived.
    void search(const QString &filter, int sourceFlags, TavrelEnums::MagicSearchAggregation aggregation,
                int maxResults);
    // The lower-cased filter of the latest search.
    QString getLastSearch() const { return m_lastSearch; }

    void onSearchResultsReceived(const std::shared_ptr<tavrel::MagicSearch> &search) override;

signals:
    // The results found (friends and bare addresses), in the SDK's order.
    void searchResultsReceived(const std::list<std::shared_ptr<tavrel::SearchResult>> &results);

private:
    QString m_lastSearch;
};
