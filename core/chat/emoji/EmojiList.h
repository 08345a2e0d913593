// The reactions of one chat message as a list model (who reacted, with what); GUI thread.
#pragma once

#include "core/chat/message/Reaction.h"
#include "tool/list/AbstractListProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

// Made only by create(); held through a QSharedPointer whose deleter is deleteLater.
class EmojiList : public AbstractListProxy<Reaction>, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<EmojiList> create();
    ~EmojiList() override;

    QList<Reaction> getReactions() const { return m_list; }
    void setReactions(const QList<Reaction> &reactions) { resetData(reactions); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    EmojiList();
};
