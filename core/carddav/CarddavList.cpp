#include "CarddavList.h"

#include "core/carddav/CarddavGui.h"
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

CarddavList::CarddavList(QObject *parent) : ListProxy(parent) {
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
    const auto coreModel = CoreModel::getInstance();
    m_modelConnection = SafeConnection<CarddavList, CoreModel>::create(self, coreModel);
    auto link = m_modelConnection;
    if (coreModel)
        connect(this, &CarddavList::lUpdate, coreModel.get(), [this, link]() {
            link->invokeToModel([this, link]() {
                Thread::mustBeInTavrelThread(getClassName());
                QList<QSharedPointer<CarddavCore>> cores;
                const auto core = CoreModel::getInstance()->getCore();
                for (const auto &friendList : core->getFriendsLists())
                    if (friendList && friendList->getType() == tavrel::FriendList::Type::CardDav)
                        cores << createCarddavCore(friendList);
                link->invokeToCore([this, cores]() {
                    Thread::mustBeInMainThread(getClassName());
                    resetData<CarddavCore>(cores);
                });
            });
        }, Qt::DirectConnection);
    // Any friend list removed, of whatever kind, reloads the list (reported in the SDK thread).
    if (coreModel)
        connect(coreModel.get(), &CoreModel::friendListRemoved, this,
                [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::FriendList> &) {
                    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
                    emit lUpdate();
                },
                Qt::DirectConnection);
    emit lUpdate();
}

QVariant CarddavList::data(const QModelIndex &index, int role) const {
    if (role != 0 || !index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_list.size())
        return QVariant();
    return QVariant::fromValue(m_handles.keep(new CarddavGui(m_list[index.row()].objectCast<CarddavCore>())));
}

void CarddavList::remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    const auto core = m_list.takeAt(row).objectCast<CarddavCore>();
    if (core)
        core->remove();
    endRemoveRows();
}

void CarddavList::removeAllEntries() {
    beginResetModel();
    for (auto i = m_list.size() - 1; i >= 0; --i)
        if (const auto core = m_list[i].objectCast<CarddavCore>())
            core->remove();
    m_list.clear();
    endResetModel();
}
