// Process-wide cache from SIP addresses (URI text) to SDK friends; SDK thread.
// MINIMAL PLACEHOLDER of the contacts issue: the three caches and the operations the look-ups
// use, and forgetting a contact that was removed or changed. The contacts issue completes it.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Address.h"
#include "sdk/Friend.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class FriendsManager : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Made on first use; lives until the process ends.
    static std::shared_ptr<FriendsManager> getInstance();
    explicit FriendsManager(QObject *parent = nullptr);

    // Friends the SDK core knows, by URI.
    bool isInKnownFriends(const QString &key) const;
    std::shared_ptr<tavrel::Friend> getKnownFriendAtKey(const QString &key) const;
    void appendKnownFriend(const std::shared_ptr<const tavrel::Address> &address,
                           const std::shared_ptr<tavrel::Friend> &contact);
    // Friends a directory search found, by URI.
    bool isInUnknownFriends(const QString &key) const;
    std::shared_ptr<tavrel::Friend> getUnknownFriendAtKey(const QString &key) const;
    void appendUnknownFriend(const std::shared_ptr<const tavrel::Address> &address,
                             const std::shared_ptr<tavrel::Friend> &contact);
    void removeUnknownFriend(const QString &key);
    // URIs for which a directory search was started.
    bool isInOtherAddresses(const QString &key) const;
    void appendOtherAddress(const QString &key);
    void removeOtherAddress(const QString &key);
    // Drops every cached address of the contact (known or found by a directory search), so the
    // next look-up searches the lists again: after a removal it is no longer found, after a
    // change it is found under its current addresses.
    void forgetFriend(const std::shared_ptr<tavrel::Friend> &contact);

private:
    QHash<QString, std::shared_ptr<tavrel::Friend>> m_knownFriends;
    QHash<QString, std::shared_ptr<tavrel::Friend>> m_unknownFriends;
    QStringList m_otherAddresses;
};
