// The QML view of a call's conference devices: the user's own first, otherwise the list's order; GUI thread.
#pragma once

#include "core/call/CallGui.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/conference/ParticipantDeviceList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>
#include <QString>


// Creatable from QML; owns its list. The in-call layouts bind currentCall to their call.
class ParticipantDeviceProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CallGui *currentCall READ getCurrentCall WRITE setCurrentCall NOTIFY currentCallChanged)
    // A new handle on the user's own device; null when the list has none.
    Q_PROPERTY(ParticipantDeviceGui *me READ getMe NOTIFY meChanged)
    Q_PROPERTY(QString qmlName READ getQmlName WRITE setQmlName NOTIFY qmlNameChanged)

public:
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        // Own devices first, each group in list order.
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit ParticipantDeviceProxy(QObject *parent = nullptr);
    ~ParticipantDeviceProxy() override;

    QString log() const override;

    CallGui *getCurrentCall() const;
    void setCurrentCall(CallGui *call);
    ParticipantDeviceGui *getMe() const;
    QString getQmlName() const { return m_qmlName; }
    void setQmlName(const QString &name);
    ParticipantDeviceList *getList() const { return m_list.data(); }

signals:
    void currentCallChanged();
    void meChanged();
    void qmlNameChanged();

private:
    QString m_qmlName;
    QSharedPointer<ParticipantDeviceList> m_list;
};
