// Process-wide caches from SIP addresses (URI text) to SDK contacts, kept in step with the contact announcements; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/Address.h"
#include "sdk/Friend.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

// Known contacts came from the core's own look-up, unknown ones from a directory search; the
// other addresses had no contact anywhere, so a directory search is started at most once for
// each. Keys are the URI-only texts exactly as the SDK writes them (case-sensitive). The core
// owner's announcements drop what they concern: one key per map and announcement, the first in
// key order whose value is that contact.
class FriendsManager : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Made in the core owner's thread, and follows its announcements from then on.
    static std::shared_ptr<FriendsManager> create(QObject *parent);
    // The process-wide manager, made on first use with no parent; lives until the process ends.
    static std::shared_ptr<FriendsManager> getInstance();
    explicit FriendsManager(QObject *parent = nullptr);
    ~FriendsManager() override;

    bool isInKnownFriends(const QString &key) const;
    bool isInUnknownFriends(const QString &key) const;
    bool isInOtherAddresses(const QString &key) const;
    // Null when the key is absent.
    std::shared_ptr<tavrel::Friend> getKnownFriendAtKey(const QString &key) const;
    std::shared_ptr<tavrel::Friend> getUnknownFriendAtKey(const QString &key) const;
    // Keep the first contact stored under a key.
    void appendKnownFriend(const std::shared_ptr<const tavrel::Address> &address,
                           const std::shared_ptr<tavrel::Friend> &contact);
    void appendUnknownFriend(const std::shared_ptr<const tavrel::Address> &address,
                             const std::shared_ptr<tavrel::Friend> &contact);
    // The same, the address given as its key (its URI alone), read once by a caller that also
    // needs it.
    void appendUnknownFriend(const QString &key, const std::shared_ptr<tavrel::Friend> &contact);
    void removeUnknownFriend(const QString &key);
    void appendOtherAddress(QString key);
    void removeOtherAddress(const QString &key);
    QVariantMap getKnownFriends() const { return m_knownFriends; }
    QVariantMap getUnknownFriends() const { return m_unknownFriends; }
    QStringList getOtherAddresses() const { return m_otherAddresses; }
    void clearMaps();

    // Handlers of CoreModel::friendCreated, friendUpdated and friendRemoved.
    void onFriendCreated(const std::shared_ptr<tavrel::Friend> &contact);
    void onFriendUpdatedOrRemoved(const std::shared_ptr<tavrel::Friend> &contact);

private:
    // Follows the core owner's announcements once it exists; at most once.
    void followCoreModel();
    bool m_following = false;
    QVariantMap m_knownFriends;
    QVariantMap m_unknownFriends;
    QStringList m_otherAddresses;
};
