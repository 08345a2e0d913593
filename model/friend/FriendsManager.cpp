#include "FriendsManager.h"

#include "tool/Utils.h"

#include <QDebug>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FriendsManager)

namespace {
QString uriOf(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}
} // namespace

std::shared_ptr<FriendsManager> FriendsManager::getInstance() {
    // Made in the SDK thread, the only thread that uses it.
    static std::shared_ptr<FriendsManager> instance = std::make_shared<FriendsManager>();
    return instance;
}

FriendsManager::FriendsManager(QObject *parent) : QObject(parent) {}

bool FriendsManager::isInKnownFriends(const QString &key) const {
    return m_knownFriends.contains(key);
}

std::shared_ptr<tavrel::Friend> FriendsManager::getKnownFriendAtKey(const QString &key) const {
    return m_knownFriends.value(key);
}

void FriendsManager::appendKnownFriend(const std::shared_ptr<const tavrel::Address> &address,
                                       const std::shared_ptr<tavrel::Friend> &contact) {
    const QString key = uriOf(address);
    if (!key.isEmpty() && contact)
        m_knownFriends.insert(key, contact);
}

bool FriendsManager::isInUnknownFriends(const QString &key) const {
    return m_unknownFriends.contains(key);
}

std::shared_ptr<tavrel::Friend> FriendsManager::getUnknownFriendAtKey(const QString &key) const {
    return m_unknownFriends.value(key);
}

void FriendsManager::appendUnknownFriend(const std::shared_ptr<const tavrel::Address> &address,
                                         const std::shared_ptr<tavrel::Friend> &contact) {
    const QString key = uriOf(address);
    if (!key.isEmpty() && contact)
        m_unknownFriends.insert(key, contact);
}

void FriendsManager::removeUnknownFriend(const QString &key) {
    m_unknownFriends.remove(key);
}

bool FriendsManager::isInOtherAddresses(const QString &key) const {
    return m_otherAddresses.contains(key);
}

void FriendsManager::appendOtherAddress(const QString &key) {
    if (m_otherAddresses.contains(key)) {
        qDebug().noquote() << log().arg(u"friend is already in other addresses, return"_s);
        return;
    }
    m_otherAddresses.append(key);
}

void FriendsManager::removeOtherAddress(const QString &key) {
    m_otherAddresses.removeAll(key);
}

void FriendsManager::forgetFriend(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!contact)
        return;
    const auto isContact = [&contact](const std::shared_ptr<tavrel::Friend> &cached) { return cached == contact; };
    m_knownFriends.removeIf([&](const auto &entry) { return isContact(entry.value()); });
    m_unknownFriends.removeIf([&](const auto &entry) { return isContact(entry.value()); });
}
