// The CardDAV address books of the SDK core as settings objects, reloaded whole on request and
// after every removal of a friend list; GUI thread.
#pragma once

#include "core/carddav/CarddavCore.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

class CoreModel;
class CarddavGui;

class CarddavList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<CarddavList> create();
    explicit CarddavList(QObject *parent = nullptr);
    ~CarddavList() override;
    void setSelf(const QSharedPointer<CarddavList> &self);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // SDK thread.
    static QSharedPointer<CarddavCore> createCarddavCore(const std::shared_ptr<tavrel::FriendList> &friendList);
    // Takes the row out and removes its address book from the SDK core.
    using ListProxy::remove;
    void remove(int row);
    // Every listed address book removed from the SDK core; the list empty at once.
    void removeAllEntries();

signals:
    void lUpdate();

private:
    QSharedPointer<SafeConnection<CarddavList, CoreModel>> m_modelConnection;
    // Declared last: the handles go before the rows they hold.
    mutable HandedOutHandles<CarddavGui> m_handles;
};
