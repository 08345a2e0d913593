// The recipients of one sent message that are in one delivery state, for the message-details
// panel; GUI thread.
#pragma once

#include "core/chat/message/ImdnStatusList.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/list/LimitProxy.h"
#include "tool/thread/AbstractObject.h"

// Never sorts: rows keep the order of imdnStatusList. Its own row test replaces the display
// limit of LimitProxy, so every recipient in the state shows.
class ImdnStatusProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    // Its TavrelEnums properties must not bring that namespace's values into QML unscoped.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(QList<ImdnStatus> imdnStatusList READ getImdnStatusList WRITE setImdnStatusList NOTIFY imdnStatusListChanged)
    Q_PROPERTY(TavrelEnums::ChatMessageState filter READ getFilter WRITE setFilter NOTIFY filterChanged)

public:
    explicit ImdnStatusProxy(QObject *parent = nullptr);
    ~ImdnStatusProxy() override;

    QList<ImdnStatus> getImdnStatusList() const { return m_list->getImdnStatusList(); }
    void setImdnStatusList(const QList<ImdnStatus> &list) { m_list->setImdnStatusList(list); }
    TavrelEnums::ChatMessageState getFilter() const { return m_filter; }
    void setFilter(TavrelEnums::ChatMessageState filter);

signals:
    void imdnStatusListChanged();
    void filterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &, const QModelIndex &) const override { return true; }

private:
    TavrelEnums::ChatMessageState m_filter = TavrelEnums::ChatMessageState::StateIdle;
    QSharedPointer<ImdnStatusList> m_list;
};
