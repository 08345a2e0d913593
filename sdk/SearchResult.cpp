// One answer of the SDK's contact search.
#include "sdk/SearchResult.h"

namespace tavrel {

std::shared_ptr<SearchResult> SearchResult::create(const std::shared_ptr<Friend> &contact) {
    auto result = std::shared_ptr<SearchResult>(new SearchResult());
    result->m_friend = contact;
    result->m_address = contact ? contact->getAddress() : nullptr;
    return result;
}

std::shared_ptr<SearchResult> SearchResult::create(const std::shared_ptr<const Address> &address) {
    auto result = std::shared_ptr<SearchResult>(new SearchResult());
    // A copy: the directory's own address may change after it answered.
    result->m_address = address ? address->clone() : nullptr;
    return result;
}

std::shared_ptr<SearchResult> SearchResult::createPhoneNumber(const std::string &phoneNumber) {
    auto result = std::shared_ptr<SearchResult>(new SearchResult());
    result->m_phoneNumber = phoneNumber;
    return result;
}

} // namespace tavrel
