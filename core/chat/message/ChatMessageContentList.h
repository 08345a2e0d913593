// The contents of one chat message, or the attachments of the message being composed (copied
// into the download folder first); GUI thread.
#pragma once

#include "core/chat/message/ChatMessageContentCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QSharedPointer>
#include <QStringList>

class ChatMessageContentGui;
class ChatMessageCore;
class ChatMessageGui;
class CoreModel;

// Attachments are refused one by one, each with its reason told once: a path that is missing,
// beyond the 12-file limit, that cannot be copied (no free name, a folder that refuses it),
// larger than Constants::FileSizeLimit, or without a MIME type. Nothing goes on with an empty
// path. Only files in the download folder (by canonical path) are ever deleted. Held through a
// QSharedPointer whose deleter is deleteLater.
class ChatMessageContentList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static constexpr int kMaxAttachments = 12;

    static QSharedPointer<ChatMessageContentList> create();
    explicit ChatMessageContentList(QObject *parent = nullptr);
    ~ChatMessageContentList() override;
    void setSelf(const QSharedPointer<ChatMessageContentList> &self);

    QSharedPointer<ChatMessageCore> getChatMessageCore() const { return m_message; }
    void setChatMessageCore(const QSharedPointer<ChatMessageCore> &message);
    void setChatMessageGui(ChatMessageGui *message);
    ChatMessageGui *getChatMessage() const;

    void addFiles(const QStringList &paths);
    bool remove(QSharedPointer<QObject> item) override;
    using ListProxy::remove;
    void clearFilesFromCache();
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The folder attachments are copied to, ending with "/".
    static QString downloadFolder();

signals:
    void lUpdate();
    void lAddFiles(QStringList paths);
    void chatMessageChanged();

private:
    void reload();
    void deleteCopy(const QSharedPointer<ChatMessageContentCore> &content);

    QSharedPointer<ChatMessageCore> m_message;
    QSharedPointer<SafeConnection<ChatMessageContentList, CoreModel>> m_link;
    mutable HandedOutHandles<ChatMessageContentGui> m_handles;
};
