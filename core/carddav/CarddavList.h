// The CardDAV address books of the SDK core as settings objects, reloaded whole on request and
// after every removal of a friend list; GUI thread.
#pragma once

#include "core/directory/DirectoryServerList.h"
#include "core/carddav/CarddavCore.h"
#include "core/carddav/CarddavGui.h"

class CarddavList : public DirectoryServerList<CarddavList, CarddavCore, CarddavGui> {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static QSharedPointer<CarddavList> create();
    explicit CarddavList(QObject *parent = nullptr);
    ~CarddavList() override;
    void setSelf(const QSharedPointer<CarddavList> &self);

    // SDK thread.
    static QSharedPointer<CarddavCore> createCarddavCore(const std::shared_ptr<tavrel::FriendList> &friendList);

signals:
    void lUpdate();
};
