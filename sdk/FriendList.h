// A list of contacts (the core's default list is the local address book); SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/FriendAddressIndex.h"
#include "sdk/Friend.h"
#include "sdk/FriendListListener.h"
#include "sdk/Object.h"

#include <functional>
#include <list>
#include <memory>
#include <string>

namespace tavrel {

class CardDavSync;
class Core;

class FriendList : public Object {
public:
    // Numbers are part of the SDK contract; never renumber. A directory cache holds the
    // contacts a directory search brought in.
    enum class Type { Default = -1, CardDav = 0, Vcard4 = 1, DirectoryCache = 2 };
    // What addFriend and removeFriend answer; numbers are part of the SDK contract.
    enum class Status { OK = 0, NonExistentFriend = 1, InvalidFriend = 2 };

    using SyncStatus = FriendListSyncStatus;

    static std::shared_ptr<FriendList> create();

    std::string getDisplayName() const { return m_displayName; }
    void setDisplayName(const std::string &name);
    // The server of a CardDAV list; empty for a local one.
    std::string getUri() const { return m_uri; }
    void setUri(const std::string &uri);
    Type getType() const { return m_type; }
    void setType(Type type);

    // 0 on success; -1 for null or a friend already in the list.
    int addFriend(const std::shared_ptr<Friend> &contact);
    // 0 on success; -1 when the friend is not in the list.
    int removeFriend(const std::shared_ptr<Friend> &contact);
    std::list<std::shared_ptr<Friend>> getFriends() const { return m_friends; }
    // The first friend, in the order added, with an address weakly equal to the address
    // (same user, host ignoring case, and port); null when none.
    std::shared_ptr<Friend> findFriendByAddress(const std::shared_ptr<const Address> &address) const;
    // The first friend, in the order added, with a phone number of exactly that text.
    std::shared_ptr<Friend> findFriendByPhoneNumber(const std::string &number) const;
    // Asks the list's CardDAV server for its contacts (CardDavSync: https only, the core's
    // credentials for the server's realm); returns at once. Progress reaches the listeners from
    // the core's iterate(): Started, then Successful (the list now holds the server's contacts)
    // or Failure with the reason. A new request replaces one still running. A list of no core
    // reports nothing.
    void synchronizeFriendsFromServer();
    void addListener(const std::shared_ptr<FriendListListener> &listener);
    void removeListener(const std::shared_ptr<FriendListListener> &listener);
    // Whether the list follows the presence of its friends (on by default). Switching it
    // subscribes to or withdraws from the presence of the list's friends at once.
    void enableSubscriptions(bool enable);
    bool subscriptionsEnabled() const { return m_subscriptions; }
    // Brings the presence subscriptions in line with the friends the list holds now
    // (Core::updatePresenceSubscriptions), while subscriptions are enabled; each such request
    // is counted. A list of no core subscribes to nothing.
    void updateSubscriptions();
    int subscriptionUpdates() const { return m_subscriptionUpdates; }

    // Called by a friend of the list when it changed, and by the list itself when its own
    // content changed: the core's store writes the contacts (see Core).
    void contentChanged();
    // Called by a friend of the list when it changed: in a CardDAV list the change waits to be
    // written to the server (friendChanged marks it, a synchronisation writes it).
    void friendChanged(const std::shared_ptr<Friend> &contact);
    // Called by a friend of the list at once when its addresses or phone numbers changed
    // (inside an edit transaction too): the look-up by address follows.
    void friendAddressesChanged(const std::shared_ptr<Friend> &contact);

    // --- Local changes of a CardDAV list waiting for the server. A contact added to the list,
    // or changed in it, is written by the next synchronisation before the server's cards are
    // read (PUT, If-Match with the card's entity tag, If-None-Match for a new card); a contact
    // removed from it that has a card there has the card deleted (DELETE, If-Match). A change
    // stays waiting until the server took it: a card the server changed meanwhile (412) fails
    // the synchronisation, naming the contact, and the local change is kept. A change made here
    // starts a synchronisation from the core's next iterate() when none is asked for by then.
    struct PendingDeletion {
        std::string href;
        std::string etag;
    };
    std::list<std::shared_ptr<Friend>> pendingUploads() const;
    std::list<PendingDeletion> pendingDeletions() const { return m_pendingDeletions; }
    // Which change of the contact waits (0: none); a later change has a greater mark.
    unsigned int uploadMark(const std::shared_ptr<Friend> &contact) const;
    // What the server took: the contact now has that card (its entity tag empty when the
    // server gave none), or that card is gone. A change made after the one written (mark) stays
    // waiting.
    void uploadDone(const std::shared_ptr<Friend> &contact, unsigned int mark, const std::string &href,
                    const std::string &etag);
    void deletionDone(const std::string &href);

private:
    friend class Core;
    FriendList() = default;
    void notifySync(SyncStatus status, const std::string &message);
    // Set by the core holding the list: its credentials and user agent for the server.
    std::weak_ptr<Core> m_core;
    // The synchronisation running; released from the core's iterate() once it reported.
    std::shared_ptr<CardDavSync> m_sync;
    std::string m_displayName;
    std::string m_uri;
    std::list<std::shared_ptr<FriendListListener>> m_listeners;
    // Set by the core holding the list: runs a job from the core's next iterate().
    std::function<void(std::function<void()>)> m_post;
    Type m_type = Type::Default;
    std::list<std::shared_ptr<Friend>> m_friends;
    // m_friends by address, for findFriendByAddress.
    FriendAddressIndex m_byAddress;
    bool m_subscriptions = true;
    int m_subscriptionUpdates = 0;
    // Set by the core holding the list: writes its contacts.
    std::function<void()> m_onChanged;
    // CardDAV changes waiting for the server (see pendingUploads).
    std::list<std::pair<std::weak_ptr<Friend>, unsigned int>> m_pendingUploads;
    unsigned int m_lastUploadMark = 0;
    std::list<PendingDeletion> m_pendingDeletions;
    // While the server's cards are applied (or the store is read), changes are the server's own.
    bool m_applyingRemote = false;
    bool m_pushPosted = false;
    void markUpload(const std::shared_ptr<Friend> &contact);
    // Whether local changes go to a server: a CardDAV list with an address.
    bool writesToServer() const { return m_type == Type::CardDav && !m_uri.empty(); }
    void postPush();
    friend class CardDavSync;
};

} // namespace tavrel
