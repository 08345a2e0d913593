// The conversations sorted for a list view, newest activity first unless a search text is set;
// GUI thread.
#pragma once

#include "core/chat/ChatList.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QMetaObject>
#include <QSharedPointer>

class ChatGui;

// Makes a list of its own and shows it unless QML gives another through `model`; hands the
// search text to the list (the SDK filters the rooms); turns announced rooms into handles.
class ChatProxy : public SortFilterProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ sourceModel WRITE setSourceModel NOTIFY modelChanged)

public:
    explicit ChatProxy(QObject *parent = nullptr);
    ~ChatProxy() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    Q_INVOKABLE int findChatIndex(ChatGui *chatGui);
    Q_INVOKABLE bool addChatInList(ChatGui *chatGui);

signals:
    void chatAdded(ChatGui *chat);
    void modelChanged();

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QSharedPointer<ChatList> m_list;
    QMetaObject::Connection m_filterConnection;
    QMetaObject::Connection m_addedConnection;
};
