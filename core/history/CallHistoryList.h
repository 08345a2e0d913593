// The application's one call history of the current line, read from the SDK's call log; GUI thread.
#pragma once

#include "core/history/CallHistoryCore.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>

// PLACEHOLDER of the call-history subsystem's list: every proxy sees this one list. It reads
// the SDK's call log in the SDK thread, newest first, and is replaced in one step: when a log
// is written, and on reload(), announced before (listAboutToBeReset) so that views show they
// are loading.
class CallHistoryList : public QObject {
    Q_OBJECT

public:
    // The process's list, made on first use; it follows the core owner while one exists.
    static CallHistoryList *instance();

    const QList<QSharedPointer<CallHistoryCore>> &entries() const { return m_entries; }
    bool loaded() const { return m_loaded; }
    int notConnectedTodayCount() const { return m_notConnectedToday; }

    // Reads the log again; announced reloads show the views' busy state meanwhile.
    void reload(bool announced);
    // Empties the list at once, then clears the stored log.
    void removeAllEntries();
    // Removes one party's entries, those stored with exactly that remote address, and their
    // stored logs; an empty address removes nothing. A party is never chosen by a text that
    // other addresses may contain.
    void removeEntriesOfAddress(const QString &address);

signals:
    void listAboutToBeReset();
    void listReset();
    void notConnectedTodayCountChanged();

private:
    explicit CallHistoryList(QObject *parent = nullptr);
    void apply(const QList<CallHistoryCore::Values> &values, quint64 generation);
    void setEntries(QList<QSharedPointer<CallHistoryCore>> entries);
    void connectCoreModel();

    QList<QSharedPointer<CallHistoryCore>> m_entries;
    int m_notConnectedToday = 0;
    bool m_loaded = false;
    bool m_connected = false;
    quint64 m_generation = 0;
};
