// The default account's conversations for the UI, kept in step with the SDK; GUI thread (its
// look-up by identifier also from the SDK thread).
#pragma once

#include "core/chat/ChatCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <memory>

namespace tavrel {
class ChatRoom;
class Core;
} // namespace tavrel
class CoreModel;
class ChatGui;

// Reloads whole (at creation, on lUpdate, after a filter or default-account change); a room of
// the default account with new activity joins; a room the SDK deletes leaves. A reload asked
// while one runs is done once after it. findChatById reads a snapshot of the rows that the GUI
// thread publishes under a lock after every change of the rows, so the SDK thread never reads
// the rows themselves. Owned by a QSharedPointer whose deleter is deleteLater.
class ChatList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<ChatList> create();
    explicit ChatList(QObject *parent = nullptr);
    ~ChatList() override;
    void setSelf(const QSharedPointer<ChatList> &self);

    // True when a row was added (announced with chatAdded when announce is set).
    bool addChatInList(QSharedPointer<ChatCore> chatCore, bool announce);
    // The listed conversation whose identifier equals the text; null when none. Any thread.
    QSharedPointer<ChatCore> findChatById(const QString &identifier) const;
    int findChatIndex(ChatGui *chatGui) const;
    // Whether a reload runs (from its start until its result is applied).
    bool isUpdating() const { return m_isUpdating; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // SDK thread.
    static QSharedPointer<ChatCore> createChatCore(const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    void connectItem(const QSharedPointer<ChatCore> &chat);
    void disconnectItem(const QSharedPointer<ChatCore> &chat);

signals:
    // Asks the list to reload its conversations.
    void lUpdate();
    void filterChanged(QString filter);
    void chatAdded(QSharedPointer<ChatCore> chatCore);

private:
    void reload();
    void apply(const QList<QSharedPointer<ChatCore>> &chats);
    void clear();
    void endUpdating();
    void publishSnapshot();
    void scheduleRefresh(const QSharedPointer<ChatCore> &chat);
    // SDK thread: a room with activity; joins when it is the default account's and not listed.
    void offer(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom, bool announce);
    QString filterCopy() const;

    QString m_filter;
    mutable QMutex m_filterLock;
    QList<QSharedPointer<ChatCore>> m_snapshot;
    mutable QMutex m_snapshotLock;
    QSharedPointer<SafeConnection<ChatList, CoreModel>> m_modelConnection;
    // Declared last: the handles go before the rows they hold.
    mutable HandedOutHandles<ChatGui> m_handles;
};
