// The look-up of a friend list's contacts by address.
#include "sdk/FriendAddressIndex.h"

#include "sdk/Friend.h"
#include "sdk/engine/AsciiText.h"

#include <algorithm>

namespace tavrel {

std::string FriendAddressIndex::keyOf(const Address &address) {
    // The port and the host's length lead, in digits and each closed by a colon, so that no
    // user or host text can make two different triples meet.
    const std::string host = lowerAscii(address.getDomain());
    return std::to_string(address.getPort()) + ':' + std::to_string(host.size()) + ':' + host + address.getUsername();
}

namespace {
// Phone keys live beside the address keys; an address key starts with a digit, so the two
// kinds never meet.
const std::string PhonePrefix = "tel:";
} // namespace

std::string FriendAddressIndex::phoneKeyOf(const std::string &number) {
    std::string key;
    std::size_t digits = 0;
    for (const char c : number) {
        if (c >= '0' && c <= '9') {
            key += c;
            ++digits;
        } else if (c == '+' && key.empty()) {
            key += c;
        } else if (c != ' ' && c != '-' && c != '.' && c != '/' && c != '(' && c != ')') {
            return {};
        }
    }
    return digits >= 3 ? key : std::string();
}

void FriendAddressIndex::add(const std::shared_ptr<Friend> &contact) {
    if (contact && !m_indexed.count(contact.get()))
        insert(contact, m_nextOrder++);
}

void FriendAddressIndex::remove(const Friend *contact) {
    erase(contact);
}

void FriendAddressIndex::update(const std::shared_ptr<Friend> &contact) {
    const auto it = contact ? m_indexed.find(contact.get()) : m_indexed.end();
    if (it == m_indexed.end())
        return;
    const std::uint64_t order = it->second.order;
    erase(contact.get());
    insert(contact, order);
}

std::shared_ptr<Friend> FriendAddressIndex::find(const Address &address) const {
    if (auto contact = firstWithKey(keyOf(address)))
        return contact;
    const std::string phone = phoneKeyOf(address.getUsername());
    return phone.empty() ? nullptr : firstWithKey(PhonePrefix + phone);
}

std::shared_ptr<Friend> FriendAddressIndex::firstWithKey(const std::string &key) const {
    const auto it = m_byKey.find(key);
    if (it == m_byKey.end())
        return nullptr;
    const auto first = std::min_element(it->second.begin(), it->second.end(),
                                         [](const Entry &a, const Entry &b) { return a.order < b.order; });
    return first->contact;
}

void FriendAddressIndex::insert(const std::shared_ptr<Friend> &contact, std::uint64_t order) {
    Indexed indexed{order, {}};
    const auto put = [&](std::string key) {
        // Two addresses (or numbers) of one contact with one key make one entry.
        if (std::find(indexed.keys.begin(), indexed.keys.end(), key) != indexed.keys.end())
            return;
        m_byKey[key].push_back({order, contact});
        indexed.keys.push_back(std::move(key));
    };
    for (const auto &address : contact->getAddresses())
        put(keyOf(*address));
    for (const auto &number : contact->getPhoneNumbers()) {
        if (std::string phone = phoneKeyOf(number); !phone.empty())
            put(PhonePrefix + phone);
    }
    m_indexed.emplace(contact.get(), std::move(indexed));
}

void FriendAddressIndex::erase(const Friend *contact) {
    const auto it = m_indexed.find(contact);
    if (it == m_indexed.end())
        return;
    for (const auto &key : it->second.keys) {
        const auto bucket = m_byKey.find(key);
        if (bucket == m_byKey.end())
            continue;
        auto &entries = bucket->second;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [contact](const Entry &entry) { return entry.contact.get() == contact; }),
                      entries.end());
        if (entries.empty())
            m_byKey.erase(bucket);
    }
    m_indexed.erase(it);
}

} // namespace tavrel
