// The SDK core's codecs, audio then video then text, rebuilt whenever its configuration is applied; GUI thread.
#pragma once

#include "core/media/PayloadTypeCore.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QSharedPointer>

class CoreModel;

class PayloadTypeList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<PayloadTypeList> create();
    PayloadTypeList();
    ~PayloadTypeList() override;

    void setSelf(const QSharedPointer<PayloadTypeList> &me);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void lUpdate();

private:
    QSharedPointer<SafeConnection<PayloadTypeList, CoreModel>> m_link;
};
