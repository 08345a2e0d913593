/*
 * Caches the contacts found for SIP addresses in two maps and keeps a list of the addresses that
 * gave none. Callers look up and append by URI text, while the core owner's announcements drop the
 * entries they concern, so the next look-up has to find the contact afresh. The connections to
 * those announcements are made when the core owner exists: create tries once, and getInstance
 * tries again at each call until it succeeds.
 */
#include "FriendsManager.h"

#include "model/core/CoreModel.h"
#include "tool/Utils.h"

#include <QDebug>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FriendsManager)

namespace {
// A null address gives the empty string, which the maps take as a key like another.
QString friendsManagerKey(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}

// Removes the first key, in key order, whose value is that contact.
void removeFirstKeyOf(QVariantMap &map, const std::shared_ptr<tavrel::Friend> &contact) {
    // Contacts are compared as shared pointers, so a different SDK object for the same person does
    // not match. The return has to follow the erase, which invalidates the iterator the loop would
    // advance. With one contact under keys "a" and "b", only "a" goes.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().value<std::shared_ptr<tavrel::Friend>>() == contact) {
            map.erase(it);
            return;
        }
    }
}
} // namespace

std::shared_ptr<FriendsManager> FriendsManager::create(QObject *parent) {
    auto manager = std::make_shared<FriendsManager>(parent);
    manager->followCoreModel();
    return manager;
}

std::shared_ptr<FriendsManager> FriendsManager::getInstance() {
    // Made and used in the SDK thread only, so the first call needs no guard.
    static std::shared_ptr<FriendsManager> instance = create(nullptr);
    // Catches up for an instance made before the core owner existed; once connected, the call
    // returns at once.
    instance->followCoreModel();
    return instance;
}

FriendsManager::FriendsManager(QObject *parent) : QObject(parent) {}

FriendsManager::~FriendsManager() {
    clearMaps();
}

void FriendsManager::followCoreModel() {
    // Without this test each getInstance call would add three more connections, and one
    // announcement would then run its handler several times and drop several keys.
    if (m_following)
        return;
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    // Set only once the core owner was found, so that an attempt made too early can be repeated.
    m_following = true;
    // Qt refuses to move an object that has a parent, so a manager with one stays in its parent's
    // thread.
    if (!parent())
        moveToThread(coreModel->thread());
    // An update is handled like a removal, because the address a contact is stored under may no
    // longer be its own.
    connect(coreModel.get(), &CoreModel::friendRemoved, this, &FriendsManager::onFriendUpdatedOrRemoved);
    connect(coreModel.get(), &CoreModel::friendCreated, this, &FriendsManager::onFriendCreated);
    connect(coreModel.get(), &CoreModel::friendUpdated, this, &FriendsManager::onFriendUpdatedOrRemoved);
}

bool FriendsManager::isInKnownFriends(const QString &key) const {
    return m_knownFriends.contains(key);
}

bool FriendsManager::isInUnknownFriends(const QString &key) const {
    return m_unknownFriends.contains(key);
}

bool FriendsManager::isInOtherAddresses(const QString &key) const {
    return m_otherAddresses.contains(key);
}

std::shared_ptr<tavrel::Friend> FriendsManager::getKnownFriendAtKey(const QString &key) const {
    // An absent key gives an invalid QVariant, which converts to a null pointer.
    return m_knownFriends.value(key).value<std::shared_ptr<tavrel::Friend>>();
}

std::shared_ptr<tavrel::Friend> FriendsManager::getUnknownFriendAtKey(const QString &key) const {
    return m_unknownFriends.value(key).value<std::shared_ptr<tavrel::Friend>>();
}

void FriendsManager::appendKnownFriend(const std::shared_ptr<const tavrel::Address> &address,
                                       const std::shared_ptr<tavrel::Friend> &contact) {
    const QString key = friendsManagerKey(address);
    // QMap's insert would replace the stored contact, so this test is what keeps the first one.
    if (m_knownFriends.contains(key)) {
        qDebug() << "friend is already in konwn list, return";
        return;
    }
    m_knownFriends.insert(key, QVariant::fromValue(contact));
}

void FriendsManager::appendUnknownFriend(const std::shared_ptr<const tavrel::Address> &address,
                                         const std::shared_ptr<tavrel::Friend> &contact) {
    appendUnknownFriend(friendsManagerKey(address), contact);
}

void FriendsManager::appendUnknownFriend(const QString &key, const std::shared_ptr<tavrel::Friend> &contact) {
    // Asked for every search result: no log line here.
    if (m_unknownFriends.contains(key))
        return;
    m_unknownFriends.insert(key, QVariant::fromValue(contact));
}

void FriendsManager::removeUnknownFriend(const QString &key) {
    m_unknownFriends.remove(key);
}

void FriendsManager::appendOtherAddress(QString key) {
    // A list does not reject duplicates by itself, hence the test.
    if (m_otherAddresses.contains(key)) {
        qDebug() << "friend is already in other addresses, return";
        return;
    }
    m_otherAddresses.append(std::move(key));
}

void FriendsManager::removeOtherAddress(const QString &key) {
    m_otherAddresses.removeAll(key);
}

void FriendsManager::clearMaps() {
    m_knownFriends.clear();
    m_unknownFriends.clear();
    m_otherAddresses.clear();
}

void FriendsManager::onFriendCreated(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!contact)
        return;
    // The new contact may be the very object stored as unknown until now. The known map needs no
    // change here.
    removeFirstKeyOf(m_unknownFriends, contact);
    if (const auto address = contact->getAddress())
        m_otherAddresses.removeAll(friendsManagerKey(address));
}

void FriendsManager::onFriendUpdatedOrRemoved(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!contact)
        return;
    removeFirstKeyOf(m_knownFriends, contact);
    removeFirstKeyOf(m_unknownFriends, contact);
    if (const auto address = contact->getAddress())
        m_otherAddresses.removeAll(friendsManagerKey(address));
}
