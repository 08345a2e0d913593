// The participants of one conversation, in its order, for the mention picker; GUI thread.
#pragma once

#include "core/chat/ChatCore.h"
#include "core/conference/ParticipantCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

class ParticipantGui;

// Fed by the conversation object itself (no SDK side): rebuilt from it on every participantsChanged.
class ParticipantInfoList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<ParticipantInfoList> create();
    explicit ParticipantInfoList(QObject *parent = nullptr);
    ~ParticipantInfoList() override;

    void setChatCore(const QSharedPointer<ChatCore> &chatCore);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void rebuild();

    QSharedPointer<ChatCore> m_chatCore;
    mutable HandedOutHandles<ParticipantGui> m_handles;
};
