// The contents of one message of one kind (files, texts, voice recordings, invitations), or the
// composer's attachments, for QML; GUI thread.
#pragma once

#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageContentList.h"
#include "core/chat/message/ChatMessageGui.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

class ChatMessageContentGui;
class ChatMessageGui;

// Shows nothing until filterType is set; keeps the list's order.
class ChatMessageContentProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ChatMessageGui *chatMessageGui READ getChatMessageGui WRITE setChatMessageGui NOTIFY chatChanged)

public:
    // A voice recording never counts as a File.
    enum class FilterContentType { Unknown = 0, File = 1, Text = 2, Voice = 3, Conference = 4, All = 5 };
    Q_ENUM(FilterContentType)

    class SortFilterList : public SortFilterProxy {
    public:
        explicit SortFilterList(QAbstractItemModel *list) : SortFilterProxy(list) {}

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    };

    explicit ChatMessageContentProxy(QObject *parent = nullptr);
    ~ChatMessageContentProxy() override;
    void setSourceModel(QAbstractItemModel *model) override;

    ChatMessageGui *getChatMessageGui() const;
    void setChatMessageGui(ChatMessageGui *message);
    QSharedPointer<ChatMessageContentList> getList() const { return m_list; }

    Q_INVOKABLE ChatMessageContentGui *getChatMessageContentAtIndex(int index) const;
    Q_INVOKABLE void addFiles(const QStringList &paths);
    Q_INVOKABLE void removeContent(ChatMessageContentGui *content);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void clearFilesFromCache();

signals:
    void chatChanged();

private:
    QSharedPointer<ChatMessageContentList> m_list;
};
