// A contact of the address book: name, vCard, SIP addresses, phone numbers and star; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Enums.h"
#include "sdk/FriendDevice.h"
#include "sdk/FriendListener.h"
#include "sdk/FriendPhoneNumber.h"
#include "sdk/Object.h"
#include "sdk/PresenceModel.h"
#include "sdk/Vcard.h"

#include <list>
#include <memory>
#include <string>
#include <utility>

namespace tavrel {

class FriendList;

// The name and the vCard's full name are kept apart: a contact imported from a vCard may
// carry both, and readers choose which one to show.
//
// A contact in a list of a core is kept with the core's contacts ([storage] friends_db_uri):
// every change is written at once, or, between edit() and done(), once at done().
class Friend : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class Capability { None = 0, GroupChat = 1, VantaX3Dh = 2, EphemeralMessages = 4 };

    static std::shared_ptr<Friend> create();
    // A contact holding the card's full name as its name, its phone numbers and the card
    // itself; null for a null card.
    static std::shared_ptr<Friend> createFromVcard(const std::shared_ptr<Vcard> &vcard);

    std::string getName() const { return m_name; }
    void setName(const std::string &name);
    // Null for a contact made without a vCard.
    std::shared_ptr<Vcard> getVcard() const { return m_vcard; }
    void setVcard(const std::shared_ptr<Vcard> &vcard);
    // Gives the contact a vCard whose full name is the name; false (nothing changes) when it
    // has one already.
    bool createVcard(const std::string &name);

    // The vCard's organisation; empty without a vCard.
    std::string getOrganization() const { return m_vcard ? m_vcard->getOrganization() : std::string(); }

    // A copy of the address is kept, without its display name; null is ignored.
    void addAddress(const std::shared_ptr<const Address> &address);
    std::list<std::shared_ptr<const Address>> getAddresses() const { return m_addresses; }
    // Makes the address the primary one, first in the list: an address weakly equal to it moves
    // to the front, another is added there (a copy, without display name); null does nothing.
    void setAddress(const std::shared_ptr<const Address> &address);
    // Removes the addresses weakly equal to the address (and what was learnt of them).
    void removeAddress(const std::shared_ptr<const Address> &address);
    // Removes every phone number whose text equals the number.
    void removePhoneNumber(const std::string &number);
    // Phone numbers as typed ("+49 (30) 123-456"), with an empty label; empty texts are ignored.
    void addPhoneNumber(const std::string &number);
    // A number with its label; a null one or an empty number is ignored.
    void addPhoneNumberWithLabel(const std::shared_ptr<const FriendPhoneNumber> &number);
    std::list<std::string> getPhoneNumbers() const;
    std::list<std::shared_ptr<FriendPhoneNumber>> getPhoneNumbersWithLabel() const;

    // Whether one of the friend's addresses weakly equals the address.
    bool hasAddress(const std::shared_ptr<const Address> &address) const;
    // The primary address: the first one added; null when the friend has none.
    std::shared_ptr<const Address> getAddress() const;

    // Starred contacts are the user's favourites.
    bool getStarred() const { return m_starred; }
    void setStarred(bool starred);

    // Opens an edit transaction: changes are kept together and written once at done().
    // Transactions nest; the outermost done() writes.
    void edit();
    void done();

    // The picture's URI ("image://avatar/<file>" or a file URI); empty when none.
    std::string getPhoto() const { return m_photo; }
    void setPhoto(const std::string &uri);

    // Where a CardDAV server keeps the contact's card (its path on the server) and the entity
    // tag of the card as last read from there; both empty for a contact of no server.
    std::string getRemoteHref() const { return m_remoteHref; }
    std::string getRemoteEtag() const { return m_remoteEtag; }
    void setRemoteCard(const std::string &href, const std::string &etag);

    // The devices end-to-end encryption learnt of, one per address with a learnt level, in the
    // order of the addresses; the display name is the contact's name.
    std::list<std::shared_ptr<FriendDevice>> getDevices() const;

    // The latest presence received for the contact; null before any.
    std::shared_ptr<const PresenceModel> getPresenceModel() const { return m_presence; }
    void addListener(const std::shared_ptr<FriendListener> &listener);
    void removeListener(const std::shared_ptr<FriendListener> &listener);

    // The first list holding the contact; null when it is in none.
    std::shared_ptr<FriendList> getFriendList() const;
    // Whether that very list holds the contact; as cheap as the few lists the contact is in.
    bool isInFriendList(const std::shared_ptr<const FriendList> &list) const;
    // Takes the contact out of every list holding it (and so out of the stored contacts).
    void remove();

    // What end-to-end encryption knows of the address: the level learnt for the friend's
    // address that weakly equals it; None when nothing was learnt or the address is not the
    // friend's.
    SecurityLevel getSecurityLevelForAddress(const std::shared_ptr<const Address> &address) const;
    // The friend's overall level: the weakest of its addresses' levels, in the order Unsafe,
    // None, PointToPointEncrypted, EndToEndEncrypted, EndToEndEncryptedAndVerified; None
    // without any address.
    SecurityLevel getSecurityLevel() const;

private:
    friend class TestControl;
    friend class FriendList;
    friend class FriendPresenceSubscriptions;
    Friend() = default;
    // Written by the encryption engine when it learns about the devices behind an address
    // (the test control face in the simulated network). An address the friend does not have
    // is ignored.
    void setSecurityLevelForAddress(const std::shared_ptr<const Address> &address, SecurityLevel level);
    // Keeps the presence and tells the listeners (the presence service, or the test control).
    void receivePresence(const std::shared_ptr<const PresenceModel> &presence);
    // Tells the lists holding the contact that it changed, or, inside a transaction, that
    // done() has to.
    // onCard: whether the change is one of what a server's card holds (names, numbers,
    // addresses), which a CardDAV list writes back; a star or a picture is stored only.
    void changed(bool onCard = true);
    // Tells the lists holding the contact at once that its addresses or phone numbers changed
    // (their look-up by address), before changed() and whatever transaction.
    void addressesChanged();
    std::string m_name;
    std::shared_ptr<Vcard> m_vcard;
    std::list<std::shared_ptr<const Address>> m_addresses;
    std::list<std::shared_ptr<FriendPhoneNumber>> m_phoneNumbers;
    std::string m_photo;
    std::string m_remoteHref;
    std::string m_remoteEtag;
    bool m_starred = false;
    int m_editDepth = 0;
    bool m_changedInEdit = false;
    bool m_cardChangedInEdit = false;
    // The lists the contact is in (set by FriendList), told of each change.
    std::list<std::weak_ptr<FriendList>> m_lists;
    // One entry per address of the friend that has a learnt level (the friend's own copy).
    std::list<std::pair<std::shared_ptr<const Address>, SecurityLevel>> m_securityLevels;
    std::shared_ptr<const PresenceModel> m_presence;
    std::list<std::shared_ptr<FriendListener>> m_listeners;
};

} // namespace tavrel
