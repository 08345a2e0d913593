#include "FriendModel.h"

#include "sdk/c/tavrel_friend_c.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartySdkAdapter.h"
#include "tool/thread/Thread.h"

DEFINE_ABSTRACT_OBJECT(FriendModel)

FriendModel::FriendModel(const std::shared_ptr<tavrel::Friend> &contact, const QString &name, QObject *parent)
    : QObject(parent), m_friend(contact) {
    Thread::mustBeInTavrelThread(getClassName());
    if (!m_friend)
        return;
    if (!name.isEmpty() && m_friend->getName().empty())
        m_friend->setName(Utils::appStringToCoreString(name));
    // The vCard's full name when there is one, else the contact's name.
    m_fullName = RemotePartySdkAdapter::contactBookName(tavrel::toC(m_friend.get()));
}

std::list<std::shared_ptr<const tavrel::Address>> FriendModel::getAddresses() const {
    return m_friend ? m_friend->getAddresses() : std::list<std::shared_ptr<const tavrel::Address>>();
}
