// The shared media or the shared documents of one conversation, for the shared-files panels; GUI thread.
#pragma once

#include "core/chat/message/ChatMessageFileList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

class ChatGui;

// Owns its list for its whole life. Whether a row is a media is decided by the file on disk (a
// video by MIME type, or a readable image), not by the SDK's split, so a picture the SDK calls
// a document shows under Medias and a row without a path under Documents. Changing filterType
// filters the rows again without asking the SDK; rows keep the list's order.
class ChatMessageFileProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ChatGui *chat READ getChatGui WRITE setChatGui NOTIFY chatGuiChanged)

public:
    // Any value beyond Documents filters as Documents.
    enum class FilterContentType { All = 0, Medias = 1, Documents = 2 };
    Q_ENUM(FilterContentType)

    class SortFilterList : public SortFilterProxy {
    public:
        explicit SortFilterList(QAbstractItemModel *list) : SortFilterProxy(list) {}

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit ChatMessageFileProxy(QObject *parent = nullptr);
    ~ChatMessageFileProxy() override;

    // A new handle at every read; null without a conversation.
    ChatGui *getChatGui() const;
    void setChatGui(ChatGui *chat);
    QSharedPointer<ChatMessageFileList> getList() const { return m_list; }

signals:
    void chatGuiChanged();

private:
    QSharedPointer<ChatMessageFileList> m_list;
};
