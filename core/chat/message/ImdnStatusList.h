// The per-recipient delivery states of one sent message as a list model; GUI thread.
#pragma once

#include "core/chat/message/ImdnStatus.h"
#include "tool/list/AbstractListProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

// Made only by create(); held through a QSharedPointer whose deleter is deleteLater.
class ImdnStatusList : public AbstractListProxy<ImdnStatus>, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<ImdnStatusList> create();
    ~ImdnStatusList() override;

    QList<ImdnStatus> getImdnStatusList() const { return m_list; }
    // One model reset, also for an equal list.
    void setImdnStatusList(const QList<ImdnStatus> &list) { resetData(list); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ImdnStatusList();
};
