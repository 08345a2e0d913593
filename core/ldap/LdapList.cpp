#include "LdapList.h"

#include "core/ldap/LdapGui.h"
#include "model/core/CoreModel.h"

#include "sdk/Core.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(LdapList)

QSharedPointer<LdapList> LdapList::create() {
    QSharedPointer<LdapList> list(new LdapList(), &QObject::deleteLater);
    list->setSelf(list);
    return list;
}

LdapList::LdapList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

LdapList::~LdapList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

QSharedPointer<LdapCore> LdapList::createLdapCore(const std::shared_ptr<tavrel::RemoteContactDirectory> &directory) {
    return LdapCore::create(directory);
}

void LdapList::setSelf(const QSharedPointer<LdapList> &self) {
    const auto coreModel = CoreModel::getInstance();
    m_modelConnection = SafeConnection<LdapList, CoreModel>::create(self, coreModel);
    auto link = m_modelConnection;
    if (coreModel)
        connect(this, &LdapList::lUpdate, coreModel.get(), [this, link]() {
            link->invokeToModel([this, link]() {
                Thread::mustBeInTavrelThread(getClassName());
                QList<QSharedPointer<LdapCore>> cores;
                const auto core = CoreModel::getInstance()->getCore();
                for (const auto &directory : core->getRemoteContactDirectories())
                    if (directory && directory->getType() == tavrel::RemoteContactDirectory::Type::Ldap)
                        cores << createLdapCore(directory);
                link->invokeToCore([this, cores]() {
                    Thread::mustBeInMainThread(getClassName());
                    resetData<LdapCore>(cores);
                });
            });
        }, Qt::DirectConnection);
    emit lUpdate();
}

QVariant LdapList::data(const QModelIndex &index, int role) const {
    if (role != 0 || !index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_list.size())
        return QVariant();
    return QVariant::fromValue(m_handles.keep(new LdapGui(m_list[index.row()].objectCast<LdapCore>())));
}

void LdapList::remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    const auto core = m_list.takeAt(row).objectCast<LdapCore>();
    if (core)
        core->remove();
    endRemoveRows();
}

void LdapList::removeAllEntries() {
    beginResetModel();
    for (auto i = m_list.size() - 1; i >= 0; --i)
        if (const auto core = m_list[i].objectCast<LdapCore>())
            core->remove();
    m_list.clear();
    endResetModel();
}
