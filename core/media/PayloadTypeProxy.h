// The codecs view QML binds to: filtered by family and download kind as a mask; GUI thread.
#pragma once

#include "core/media/PayloadTypeList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

class PayloadTypeProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Flags of the filter type. Each flag group that is set narrows the rows; 0 shows all.
    enum PayloadTypeProxyFiltering { All = 0, Audio = 2, Video = 4, Text = 8, Downloadable = 16, NotDownloadable = 32 };
    Q_ENUM(PayloadTypeProxyFiltering)

    class SortFilterList : public SortFilterProxy {
    public:
        explicit SortFilterList(QAbstractItemModel *list);
        // The flags one row carries: its family's and one download flag.
        static int rowFlags(const PayloadTypeCore &core);
        static bool accepts(int filterType, int flags);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

    private:
        QSharedPointer<PayloadTypeCore> coreAt(int row) const;
    };

    explicit PayloadTypeProxy(QObject *parent = nullptr);
    ~PayloadTypeProxy() override;
    PayloadTypeList *getList() const { return m_list.data(); }
    Q_INVOKABLE void reload();

private:
    QSharedPointer<PayloadTypeList> m_list;
};
