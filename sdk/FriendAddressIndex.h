// The look-up of a friend list's contacts by address: each contact's addresses by their
// weak-equality key, and its phone numbers by their dial digits, so that a look-up costs a hash
// or two instead of a walk of every contact; SDK thread.
#pragma once

#include "sdk/Address.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrel {

class Friend;

class FriendAddressIndex {
public:
    // A contact now in the list, after those added before it.
    void add(const std::shared_ptr<Friend> &contact);
    // A contact no longer in the list.
    void remove(const Friend *contact);
    // A contact of the list whose addresses changed: it keeps its place in the order added.
    void update(const std::shared_ptr<Friend> &contact);
    // The contact added first among those with an address weakly equal to the address (as a
    // walk in the order added would find it); else, when the address's user part is a phone
    // number, the contact added first among those with that number (a contact saved with a
    // number only is the party of a call to that number); null when none.
    std::shared_ptr<Friend> find(const Address &address) const;

    // A text that two addresses share exactly when they are weakly equal (Address::weakEqual:
    // same user, host ignoring ASCII case, same port; scheme and parameters ignored).
    static std::string keyOf(const Address &address);
    // The dial digits of a phone number as written: an optional leading "+" and its digits, the
    // visual separators (spaces, "-", ".", "/", brackets) left out. Empty for a text that is
    // no plain number (letters, "*", "#", a parameter) or has fewer than three digits.
    static std::string phoneKeyOf(const std::string &number);

private:
    struct Entry {
        std::uint64_t order;
        std::shared_ptr<Friend> contact;
    };
    // What one contact put in: its place and the keys of its addresses.
    struct Indexed {
        std::uint64_t order;
        std::vector<std::string> keys;
    };
    std::shared_ptr<Friend> firstWithKey(const std::string &key) const;
    void insert(const std::shared_ptr<Friend> &contact, std::uint64_t order);
    void erase(const Friend *contact);
    // Key to the contacts having it, usually one.
    std::unordered_map<std::string, std::vector<Entry>> m_byKey;
    std::unordered_map<const Friend *, Indexed> m_indexed;
    std::uint64_t m_nextOrder = 0;
};

} // namespace tavrel
