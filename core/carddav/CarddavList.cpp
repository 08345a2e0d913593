/*
 * Fills the list with one settings core for each CardDAV friend list of the SDK core. setSelf()
 * hands the base class a loader, ties removals of friend lists to lUpdate(), and asks for the
 * first load.
 */
#include "CarddavList.h"

#include "model/core/CoreModel.h"

#include "sdk/Core.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CarddavList)

QSharedPointer<CarddavList> CarddavList::create() {
    QSharedPointer<CarddavList> list(new CarddavList(), &QObject::deleteLater);
    list->setSelf(list);
    return list;
}

CarddavList::CarddavList(QObject *parent) : DirectoryServerList(parent) {
    Thread::mustBeInMainThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

CarddavList::~CarddavList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

QSharedPointer<CarddavCore> CarddavList::createCarddavCore(const std::shared_ptr<tavrel::FriendList> &friendList) {
    return CarddavCore::create(friendList);
}

void CarddavList::setSelf(const QSharedPointer<CarddavList> &self) {
    // The loader builds a whole new set of cores at each run and takes only lists of the CardDav
    // type, skipping null ones.
    reloadOnUpdate(self, [](const std::shared_ptr<tavrel::Core> &core) {
        QList<QSharedPointer<CarddavCore>> cores;
        for (const auto &friendList : core->getFriendsLists())
            if (friendList && friendList->getType() == tavrel::FriendList::Type::CardDav)
                cores << createCarddavCore(friendList);
        return cores;
    });
    // Any friend list removed, of whatever kind, reloads the list (reported in the SDK thread).
    if (const auto coreModel = CoreModel::getInstance())
        connect(coreModel.get(), &CoreModel::friendListRemoved, this,
                [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::FriendList> &) {
                    // The direct connection runs this in the thread that reports the removal, not
                    // in the list's own; it therefore only emits and leaves the rows alone.
                    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
                    emit lUpdate();
                },
                Qt::DirectConnection);
    // Comes last, once the loader has been handed over.
    emit lUpdate();
}
