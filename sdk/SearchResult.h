// One answer of the SDK's contact search: a friend, or a bare address a directory gave; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class SearchResult : public Object {
public:
    // A friend found: the address is the friend's first address, null when it has none.
    static std::shared_ptr<SearchResult> create(const std::shared_ptr<Friend> &contact);
    // An address a directory answered without a contact; it keeps its display name.
    static std::shared_ptr<SearchResult> create(const std::shared_ptr<const Address> &address);
    // A phone number a directory answered without a contact or an address.
    static std::shared_ptr<SearchResult> createPhoneNumber(const std::string &phoneNumber);

    // Null for a bare address.
    std::shared_ptr<Friend> getFriend() const { return m_friend; }
    // Null for a friend without an address.
    std::shared_ptr<const Address> getAddress() const { return m_address; }
    // Empty unless the result is a bare phone number.
    std::string getPhoneNumber() const { return m_phoneNumber; }
    // The MagicSearch::Source bits of the sources that gave the result.
    int getSourceFlags() const { return m_sourceFlags; }
    bool hasSourceFlag(int source) const { return (m_sourceFlags & source) != 0; }
    void setSourceFlags(int flags) { m_sourceFlags = flags; }

private:
    SearchResult() = default;
    std::shared_ptr<Friend> m_friend;
    std::shared_ptr<const Address> m_address;
    std::string m_phoneNumber;
    int m_sourceFlags = 0;
};

} // namespace tavrel
