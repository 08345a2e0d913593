// The recordings of the saved-calls folder, rescanned in the SDK thread as the folder and the calls change; GUI thread.
#pragma once

#include "core/media/RecordingCore.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QFileSystemWatcher>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>

class CoreModel;

// Owned by its proxy through a QSharedPointer whose deleter is deleteLater. The content changes
// as a whole (one reset per applied scan) or row by row when a recording is deleted.
class RecordingList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // QML reads the rows by these names; the numbers start after Qt's own roles.
    enum Roles { ModelDataRole = Qt::UserRole + 1, SectionMonthRole };

    static const QStringList &playableSuffixes();
    static QSharedPointer<RecordingList> create();
    explicit RecordingList(QObject *parent = nullptr);
    ~RecordingList() override;

    void setSelf(const QSharedPointer<RecordingList> &me);
    void watchFolder(const QString &folder);
    QString getWatchedFolder() const { return m_watchedFolder; }
    int getRetryCount() const { return m_retryCount; }
    void removeAll();
    void toConnect(RecordingCore *core);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // SDK thread: the recordings of the folder, probed for their media facts; unreadable is
    // set when a file could not be opened yet (still being written).
    static QList<QSharedPointer<RecordingCore>> scanFolder(const QString &folder, bool *unreadable);

signals:
    void lUpdate();
    // When a scan is asked for, and again right before its answer replaces the rows.
    void listAboutToBeReset();
    void loadingChanged(bool loading);

private:
    void requestScan();
    void applyResult(const QList<QSharedPointer<RecordingCore>> &result, const QString &folder, bool unreadable);

    QString m_watchedFolder;
    QFileSystemWatcher m_watcher;
    QTimer m_rescanTimer;
    QTimer m_retryTimer;
    int m_retryCount = 0;
    QSharedPointer<SafeConnection<RecordingList, CoreModel>> m_connection;
};
