// The rows of one contact search: one contact object per result, installed in one reset per search; GUI thread.
#pragma once

#include "core/friend/FriendCore.h"
#include "core/friend/FriendGui.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/SearchResult.h"

#include <QSharedPointer>
#include <list>
#include <memory>

class CoreModel;
class MagicSearchModel;

// Owns one SDK search (through its MagicSearchModel). A search empties the rows at once and
// installs its results when they arrive; results of a search that a later one replaced are
// dropped, so the rows always answer the latest search. Also follows contacts created
// elsewhere, removed contacts and star changes of its rows.
class MagicSearchList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    enum Roles { IsStoredRole = Qt::UserRole + 1 };

    static QSharedPointer<MagicSearchList> create();
    MagicSearchList(QObject *parent = nullptr);
    ~MagicSearchList() override;

    void setSelf(QSharedPointer<MagicSearchList> me);

    QString getSearch() const { return m_searchText; }
    // Searches for the text; an empty text only empties the rows.
    void setSearch(const QString &search);
    int getSourceFlags() const { return m_sourceFlags; }
    void setSourceFlags(int flags);
    TavrelEnums::MagicSearchAggregation getAggregationFlag() const { return m_aggregationFlag; }
    void setAggregationFlag(TavrelEnums::MagicSearchAggregation flag);
    int getMaxResults() const { return m_maxResults; }
    void setMaxResults(int maxResults);
    bool getShowMe() const { return m_showMe; }
    void setShowMe(bool showMe);
    bool isInitialized() const { return m_searchModel != nullptr; }

    // The contact of a row, or null outside the rows; constant time (sorting reads it often).
    FriendCore *contactAt(int row) const {
        return row >= 0 && row < m_list.size() ? qobject_cast<FriendCore *>(m_list[row].data()) : nullptr;
    }
    void setResults(const QList<QSharedPointer<FriendCore>> &contacts);
    void add(QSharedPointer<FriendCore> contact);
    void connectContact(FriendCore *contact);
    // The first row whose contact lists the address among allAddresses (exact comparison).
    QSharedPointer<FriendCore> findFriendByAddress(const QString &address) const;
    int findFriendIndexByAddress(const QString &address) const;

    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void lSearch(QString filter, int sourceFlags, TavrelEnums::MagicSearchAggregation aggregationFlag, int maxResults);
    void sourceFlagsChanged(int sourceFlags);
    void aggregationFlagChanged(TavrelEnums::MagicSearchAggregation flag);
    void maxResultsChanged(int maxResults);
    void showMeChanged(bool showMe);
    void friendCreated(int index, FriendGui *data);
    void friendStarredChanged();
    void resultsProcessed();
    void initialized();

private:
    // SDK thread: the contact objects of one result set, in the SDK's order.
    static QList<QSharedPointer<FriendCore>> buildContacts(const std::list<std::shared_ptr<tavrel::SearchResult>> &results,
                                                           bool showMe);
    void onFriendCreated(const QSharedPointer<FriendCore> &contact);

    int m_sourceFlags = int(TavrelEnums::MagicSearchSource::Friends) | int(TavrelEnums::MagicSearchSource::LdapServers);
    TavrelEnums::MagicSearchAggregation m_aggregationFlag = TavrelEnums::MagicSearchAggregation::Friend;
    QString m_searchText = QStringLiteral("*");
    int m_maxResults = -1;
    bool m_showMe = false;
    // Searches asked on the GUI side, an emptied text counting as one; the rows take only the
    // answer to the latest one.
    int m_searchesAsked = 0;
    // SDK thread only: the latest search started, as the GUI's number and the SDK's, and its
    // show-me flag. An answer is matched by the SDK's number, as the SDK delivers no answer
    // for a search that a later one replaced while it waited for its directories.
    int m_requestInSdk = 0;
    unsigned int m_sdkSearchNumber = 0;
    bool m_showMeInSdk = false;
    std::shared_ptr<MagicSearchModel> m_searchModel;
    QSharedPointer<SafeConnection<MagicSearchList, MagicSearchModel>> m_searchLink;
    QSharedPointer<SafeConnection<MagicSearchList, CoreModel>> m_coreLink;
};
