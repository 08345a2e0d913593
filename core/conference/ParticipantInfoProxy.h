// The QML view of a conversation's participants, in the conversation's order, for the mention picker; GUI thread.
#pragma once

#include "core/conference/ParticipantInfoList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QPointer>
#include <QSharedPointer>

class ChatGui;

// Creatable from QML; owns its list. No conversation gives an empty list.
class ParticipantInfoProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ChatGui *chat READ getChat WRITE setChat NOTIFY chatChanged)

public:
    // Every row passes; the rows keep the list's order.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit ParticipantInfoProxy(QObject *parent = nullptr);
    ~ParticipantInfoProxy() override;

    ChatGui *getChat() const { return m_chat; }
    void setChat(ChatGui *chat);

signals:
    void chatChanged();

private:
    QPointer<ChatGui> m_chat;
    QSharedPointer<ParticipantInfoList> m_list;
};
