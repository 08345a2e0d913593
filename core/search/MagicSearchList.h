// The rows of one contact search: one contact object per result, kept from answer to answer; GUI thread.
#pragma once

#include "core/friend/FriendCore.h"
#include "core/search/FramePacer.h"
#include "core/search/SearchAnswerRepeat.h"
#include "core/friend/FriendGui.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/SearchResult.h"

#include <QHash>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CoreModel;
class FriendModel;
class MagicSearchModel;

// Owns one SDK search (through its MagicSearchModel). A search announces itself
// (searchStarted: the views hide the rows, which answer the text before) and its answer
// replaces the rows when it arrives; results of a search that a later one replaced are
// dropped, so the rows always answer the latest search. An empty text empties the rows at once.
// Also follows contacts created elsewhere, removed contacts and star changes of its rows.
//
// The rows change by removals and insertions, never by a reset, and an answer's new rows go in
// a slice per pass of the event loop: a view keeps the delegates of the rows it shows in both
// answers instead of making them all again, and no answer holds the GUI thread for long.
// Each read of a row's contact hands out a new QML handle (see data()).
//
// An answer crosses from the SDK thread as one list of values (SearchRow). A contact already
// in the previous answer keeps its model there and its contact object here: the SDK side
// remembers the models of the latest answer it sent (weakly), this side holds the contact
// objects of the latest answer it received (m_keptByModel), and answers arrive in the order
// they were sent, so a model the SDK side reuses always has its object here. Only contacts new
// to an answer get a model, their fields read, and an object made, in the GUI thread.
class MagicSearchList : public ListProxy, public AbstractObject, private FriendRowObserver {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    // The list's own add takes any object, and every row here is a contact (contactAt casts
    // without a check): outside, add is the contact's below.
    using ListProxy::add;

public:
    enum Roles { IsStoredRole = Qt::UserRole + 1 };

    static QSharedPointer<MagicSearchList> create();
    MagicSearchList(QObject *parent = nullptr);
    ~MagicSearchList() override;

    void setSelf(QSharedPointer<MagicSearchList> me);

    QString getSearch() const { return m_searchText; }
    const QString &getSearchRef() const { return m_searchText; }
    // The window that shows the rows: an answer that replaces rows shown goes in right after one
    // of its frames (FramePacer). Null: at once.
    void setFrameWindow(QQuickWindow *window) { m_pacer.setWindow(window); }
    QQuickWindow *getFrameWindow() const { return m_pacer.window(); }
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

    // The contact of a row, or null outside the rows; constant time and no cast (sorting reads it
    // for every comparison): every row is a FriendCore, as rows go in only through
    // setResults and add.
    FriendCore *contactAt(int row) const {
        return row >= 0 && row < m_list.size() ? static_cast<FriendCore *>(m_list[row].data()) : nullptr;
    }
    // Makes the rows these contacts, in this order: rows of other contacts are removed at once,
    // the missing ones inserted a slice per pass of the event loop (all of them when there are
    // few); isInstalling() until the last slice is in.
    // The rows that leave are handed to `left`, when given, as they are removed.
    void setResults(const QList<QSharedPointer<FriendCore>> &contacts,
                    QList<QSharedPointer<QObject>> *left = nullptr);
    bool isInstalling() const { return m_installing != nullptr || m_insertingFirstRows; }
    // A row on its way out: the views filter it out (rowsLeaving) before it is removed, so
    // that they drop all such rows at once, in as few runs as their own order allows.
    bool isLeaving(int row) const {
        return row >= 0 && row < m_leaving.size() && m_leaving[row];
    }
    void add(QSharedPointer<FriendCore> contact);
    // Makes this list the row's observer.
    void connectContact(FriendCore *contact);
    // The first row whose contact lists the address among allAddresses (exact comparison);
    // answered from an index made again after the rows or an address of theirs changed.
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
    // The first rows of the latest answer are in (into rows that held none) while the SDK thread
    // still builds the rest: a view may show them. resultsProcessed follows once all are in.
    void firstRowsInstalled();
    // A new search was asked (or the text emptied): the rows answer the text before until
    // resultsProcessed.
    void searchStarted();
    // Rows became isLeaving: the views filter them out now, before their removal.
    void rowsLeaving();
    void initialized();

private:
    void rowRemoved(FriendCore *row) override;
    void rowStarredChanged() override;
    void rowAddressesChanged() override;

    // One result as it crosses from the SDK thread: the contact's model and, for a model new to
    // this answer (fresh), the fields its object starts from. A bare address or number found by
    // a directory has a contact of its own, named here as the row shows it.
    struct SearchRow {
        enum class Kind { Contact, Address, Number };
        Kind kind = Kind::Contact;
        std::shared_ptr<FriendModel> model;
        bool fresh = true;
        FriendCore::Fields fields;
        QString givenName;
        QString familyName;
        QString uri;
        QString number;
    };
    // A contact found, with what its object's constant flags depend on: the same contact found
    // as stored or from another kind of directory is another row object.
    using ModelKey = std::pair<const tavrel::Friend *, int>;
    struct ModelKeyHash {
        size_t operator()(const ModelKey &key) const noexcept {
            return std::hash<const void *>()(key.first) ^ (size_t(key.second) << 1);
        }
    };
    using ModelMap = std::unordered_map<ModelKey, std::weak_ptr<FriendModel>, ModelKeyHash>;
    // In a key's int beside the source flags: the contact is stored in one of the user's lists.
    static constexpr int kStoredBit = 1 << 30;
    // SDK thread: each model of the latest answer sent whose contact a report names, with its
    // key's flags.
    void forEachModelOf(const std::shared_ptr<tavrel::Friend> &contact,
                        const std::function<void(const std::shared_ptr<FriendModel> &, int)> &apply) const;

    using Results = std::vector<std::shared_ptr<tavrel::SearchResult>>;
    // SDK thread: the rows of these results, in their order. Models are taken from `models` (the
    // answer's so far) or the latest answer sent, and new ones go into `models`.
    QList<SearchRow> buildRows(const Results &results, bool showMe, ModelMap &models);
    // An answer being taken over in the GUI thread, a slice of new objects per pass of the
    // event loop so that a large answer never holds the thread for long.
    struct PendingAnswer {
        QList<SearchRow> rows;
        int answer = 0;
        qsizetype next = 0;
        QHash<const FriendModel *, QSharedPointer<FriendCore>> kept;
        QList<QSharedPointer<FriendCore>> contacts;
        QList<QPair<QWeakPointer<FriendCore>, std::shared_ptr<FriendModel>>> made;
        // The rows are the answer's first ones (SearchAnswerOrder::firstResults); the whole
        // answer follows and takes over the objects made for them.
        bool firstOnly = false;
    };
    // GUI thread: takes the objects of an answer, and shows them when it still answers the latest
    // search once they are all made. An answer still being taken over is finished first, so that
    // answers are taken over whole and in order.
    void installAnswer(const QList<SearchRow> &rows, int answer, bool firstOnly);
    // Inserts the objects made for an answer's first rows when they are the latest search's and
    // the rows are empty (nothing of another text to replace).
    void installFirstRows();
    // Takes an answer that repeats the one before (SearchAnswerRepeat): the rows of that answer,
    // no object made or row built again.
    void installRepeatedAnswer(int answer);
    // Whether the rows are these contacts, in this order.
    bool showsExactly(const QList<QSharedPointer<FriendCore>> &contacts) const;
    // Makes the objects of the next slice (all when whole), then finishes the answer or comes
    // back in the next pass.
    void continueAnswer(bool whole);
    void finishAnswer();
    // The contact objects this list holds: kept for the next answers or shown.
    QSet<const QObject *> reachedObjects() const;
    // Hands the objects of the answer before that the list no longer reaches (kept by it, or in
    // rows that left) to releaseLater, sorted out a slice per pass (scanSlice).
    void releaseUnreached(QHash<const FriendModel *, QSharedPointer<FriendCore>> keptBefore,
                          QList<QSharedPointer<QObject>> rowsLeft);
    void scanSlice();
    // Objects let go of are released a slice per pass: each release undoes the contact's links to
    // this list and frees its own.
    void releaseLater(QSharedPointer<FriendCore> contact);
    void releaseSlice();
    QSharedPointer<FriendCore> makeContact(const SearchRow &row);
    // Removes every row at once (one removal, not a reset) and drops an install under way.
    void emptyRows();
    // Inserts the next slice of the install's missing rows; finishes it or comes back.
    void continueInstall();
    void onFriendCreated(const QSharedPointer<FriendCore> &contact);
    void rebuildAddressIndex() const;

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
    QString m_searchInSdk;
    // SDK thread only: the models of the latest answer sent, by contact; never dereferenced
    // through the key.
    ModelMap m_modelsInSdk;
    // SDK thread only: the latest answer built in full, to tell one that repeats it.
    SearchAnswerRepeat m_repeatInSdk;
    // GUI thread: the objects of the latest answer received, by model (a key only, never
    // dereferenced here).
    QHash<const FriendModel *, QSharedPointer<FriendCore>> m_keptByModel;
    // GUI thread: the contacts of the latest answer taken over, in order (all in m_keptByModel):
    // the rows of an answer that repeats it.
    QList<QSharedPointer<FriendCore>> m_lastAnswer;
    std::unique_ptr<PendingAnswer> m_pending;
    // Counts the answers taken over, so a pass queued for an answer finished since does nothing.
    int m_pendingNumber = 0;
    // The rows being installed: the answer's contacts in order, and whether its end is announced
    // (resultsProcessed).
    struct Install {
        QList<QSharedPointer<FriendCore>> contacts;
        bool announce = false;
    };
    std::unique_ptr<Install> m_installing;
    // While rows leave (setResults): one flag per row, in step with m_list; empty otherwise.
    QList<bool> m_leaving;
    int m_installNumber = 0;
    bool m_insertingFirstRows = false;
    mutable HandedOutHandles<FriendGui> m_handles;
    QList<QSharedPointer<FriendCore>> m_releasing;
    bool m_releaseQueued = false;
    // The objects of an answer before to sort into reached and let go of, oldest first. What a
    // list reaches once it no longer reaches stays out of its reach (answers take objects only
    // from the latest kept ones), so `reached`, taken at a scan's first slice, holds for the
    // whole scan. Its own copies are emptied as they are looked at: a slice's entries are let
    // go of in that slice, not all at the end.
    struct ReleaseScan {
        QHash<const FriendModel *, QSharedPointer<FriendCore>> kept;
        QList<QSharedPointer<QObject>> rowsLeft;
        QSet<const QObject *> reached;
        bool started = false;
        qsizetype nextRow = 0;
        QHash<const FriendModel *, QSharedPointer<FriendCore>>::iterator nextKept;
    };
    std::list<ReleaseScan> m_scans;
    bool m_scanQueued = false;
    // Address -> first row holding it; made again when stale.
    mutable QHash<QString, int> m_rowByAddress;
    mutable bool m_addressIndexStale = true;
    std::shared_ptr<MagicSearchModel> m_searchModel;
    QSharedPointer<SafeConnection<MagicSearchList, MagicSearchModel>> m_searchLink;
    QSharedPointer<SafeConnection<MagicSearchList, CoreModel>> m_coreLink;
    QTimer m_idleCollect;
    // Last: a step waiting for a frame goes before the members it reads.
    FramePacer m_pacer;
};
