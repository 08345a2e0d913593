// The media and documents shared in one conversation, one message content per file, loaded from the SDK; GUI thread.
#pragma once

#include "core/chat/message/ChatMessageContentCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QSharedPointer>

class ChatCore;
class ChatMessageContentGui;
class CoreModel;

// Loaded when the conversation changes to another one (or the content kind changes), never on
// new messages: a screen opened anew makes a new list. The SDK's media come first, then its
// documents, each in the SDK's order; voice messages are left out. A load replaces every row in
// one model reset, made when the result is back from the SDK thread; until then the rows of the
// previous conversation stay. Held through a QSharedPointer whose deleter is deleteLater.
class ChatMessageFileList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // The content kinds a load fetches: media only, documents only, or (any other value) both.
    enum ContentKind { AllKinds = 0, MediaKind = 1, DocumentKind = 2 };

    static QSharedPointer<ChatMessageFileList> create();
    explicit ChatMessageFileList(QObject *parent = nullptr);
    ~ChatMessageFileList() override;
    void setSelf(const QSharedPointer<ChatMessageFileList> &self);

    QSharedPointer<ChatCore> getChatCore() const { return m_chat; }
    // Another object (null included) reloads, then chatChanged; the one held does nothing.
    void setChatCore(const QSharedPointer<ChatCore> &chat);
    int getFilterType() const { return m_contentKind; }
    void setFilterType(int kind);

    // Role 0: a new ChatMessageContentGui over the row's content.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void chatChanged();
    void lUpdate();

private:
    void load();

    int m_contentKind = AllKinds;
    QSharedPointer<ChatCore> m_chat;
    QSharedPointer<SafeConnection<ChatMessageFileList, CoreModel>> m_link;
    mutable HandedOutHandles<ChatMessageContentGui> m_handles;
};
