// The call history of the default account, one row per SDK call log, newest first; rebuilt
// from the SDK thread whenever the history may have changed; GUI thread.
#pragma once

#include "core/history/CallHistoryCore.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringView>
#include <atomic>
#include <optional>

class CallHistoryGui;
class CoreModel;

class CallHistoryList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(int notConnectedTodayCount READ notConnectedTodayCount NOTIFY notConnectedTodayCountChanged)
    Q_PROPERTY(bool rebuilding READ isRebuilding NOTIFY rebuildingChanged)

    // Taking a row out by itself would leave its call log stored: outside, remove is the row's
    // removal below, which asks its entry to remove the log.
    using ListProxy::remove;

public:
    // What a search reads of a row: its kind and the two texts it matches, views into the
    // list's one buffer of search texts (valid until the next read after a change of the rows).
    struct SearchKey {
        bool missed = false;
        bool outcomeRow = false;
        QStringView displayName;
        QStringView remoteAddress;
    };

    // A list paired with CoreModel, rebuilt at once.
    static QSharedPointer<CallHistoryList> create();
    explicit CallHistoryList(QObject *parent = nullptr);
    ~CallHistoryList() override;
    void setSelf(QSharedPointer<CallHistoryList> me);

    // Role 0: a new CallHistoryGui for the row's entry, owned by QML; anything else is invalid.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The entry of the row; null outside the rows.
    QSharedPointer<CallHistoryCore> entryAt(int row) const {
        return row >= 0 && row < m_list.size() ? m_list.at(row).objectCast<CallHistoryCore>() : nullptr;
    }

    // The search key of the row; null outside the rows. The keys sit side by side and follow
    // the rows and the entries' names, so that a search of every row on each keystroke reads
    // them instead of reaching each entry object, spread over the heap, through a cast; their
    // texts sit one after the other in one buffer, in the rows' order, which the search reads
    // in sequence instead of one block of the heap per text.
    const SearchKey *searchKeyAt(int row) const;

    int notConnectedTodayCount() const { return m_notConnectedToday; }
    // A rebuild was asked and its rows have not come yet, announced or not: rows may still come.
    bool isRebuilding() const { return m_rebuildsAwaited > 0; }
    // Recounts the attempts of every entry and today's not-connected attempts.
    void updateOutcomeCounts();

    // Asks the entry of that row to remove its call log.
    void remove(const int &row);
    // Removes the history of one party: the call logs whose remote address weakly equals the
    // address the text gives. An empty text, or one that gives no address, removes nothing.
    void removeEntriesWithFilter(const QString &filter);
    // Clears the account's call logs; the rows go once the SDK has cleared them, and each call
    // it kept stays listed and is reported by removeFailed.
    void removeAllEntries();

    // SDK thread.
    QSharedPointer<CallHistoryCore> createCallHistoryCore(const std::shared_ptr<tavrel::CallLog> &callLog);
    void toConnect(CallHistoryCore *core);

signals:
    void notConnectedTodayCountChanged();
    void rebuildingChanged();
    void lUpdate(bool signalReset = true);
    void lRemoveEntriesForAddress(const QString &address);
    void lRemoveAllEntries();
    // A rebuild that announces its reset has started.
    void listAboutToBeReset();
    // The SDK kept the call log of a removal: the row stays.
    void removeFailed(const QString &callId);

private:
    void setEntries(const QList<QSharedPointer<CallHistoryCore>> &entries);
    void dropEntries(const QStringList &callIds);
    // After a clearing: the calls the SDK kept stay, the others go; nullopt when nothing was
    // cleared (no line), which keeps every row.
    void keepAfterClearing(const std::optional<QSet<QString>> &kept);

    int m_notConnectedToday = 0;
    // A rebuild was asked of the SDK thread and has not started yet.
    std::atomic<bool> m_rebuildQueued = false;
    // The rebuilds asked of the SDK thread whose rows have not been set yet; GUI thread.
    int m_rebuildsAwaited = 0;
    QSharedPointer<SafeConnection<CallHistoryList, CoreModel>> m_modelConnection;
    // The handles made by data() that QML has not collected; deleted with the list.
    mutable QList<QPointer<CallHistoryGui>> m_handles;
    // Made again from the rows on the first read after the rows or a name changed; the keys'
    // texts point into m_searchTexts.
    mutable QList<SearchKey> m_searchKeys;
    mutable QString m_searchTexts;
    mutable bool m_searchKeysStale = true;
};
