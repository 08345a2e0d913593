// One answer of the SDK's contact search: a friend, or a bare address a directory gave; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/Object.h"

#include <memory>

namespace tavrel {

class SearchResult : public Object {
public:
    // A friend found: the address is the friend's first address, null when it has none.
    static std::shared_ptr<SearchResult> create(const std::shared_ptr<Friend> &contact);
    // An address a directory answered without a contact; it keeps its display name.
    static std::shared_ptr<SearchResult> create(const std::shared_ptr<const Address> &address);

    // Null for a bare address.
    std::shared_ptr<Friend> getFriend() const { return m_friend; }
    // Null for a friend without an address.
    std::shared_ptr<const Address> getAddress() const { return m_address; }

private:
    SearchResult() = default;
    std::shared_ptr<Friend> m_friend;
    std::shared_ptr<const Address> m_address;
};

} // namespace tavrel
