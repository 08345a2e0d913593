/*
 * Gives the base list a loader that makes one LdapCore per LDAP directory of the SDK core, and
 * asks for a first load as soon as the list is created.
 */
#include "LdapList.h"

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

LdapList::LdapList(QObject *parent) : DirectoryServerList(parent) {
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
    reloadOnUpdate(self, [](const std::shared_ptr<tavrel::Core> &core) {
        QList<QSharedPointer<LdapCore>> cores;
        // The SDK core's remote contact directories can be of other types; null entries and those
        // types are skipped.
        for (const auto &directory : core->getRemoteContactDirectories())
            if (directory && directory->getType() == tavrel::RemoteContactDirectory::Type::Ldap)
                cores << createLdapCore(directory);
        return cores;
    });
    // Must come after the loader has been handed over, since this request is the first to use it.
    emit lUpdate();
}
