// The reactions of one chat message, narrowed to those with one emoji, for the reactions
// panel; GUI thread.
#pragma once

#include "core/chat/emoji/EmojiList.h"
#include "tool/list/LimitProxy.h"
#include "tool/thread/AbstractObject.h"

// Keeps the order of `reactions`; an empty filter shows them all. Its own row test replaces
// the display limit of LimitProxy.
class EmojiProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QList<Reaction> reactions READ getReactions WRITE setReactions NOTIFY reactionsChanged)
    Q_PROPERTY(QString filter READ getFilter WRITE setFilter NOTIFY filterChanged)

public:
    explicit EmojiProxy(QObject *parent = nullptr);
    ~EmojiProxy() override;

    QList<Reaction> getReactions() const { return m_list->getReactions(); }
    void setReactions(const QList<Reaction> &reactions) { m_list->setReactions(reactions); }
    QString getFilter() const { return m_filter; }
    void setFilter(const QString &filter);

signals:
    void reactionsChanged();
    void filterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_filter;
    QSharedPointer<EmojiList> m_list;
};
