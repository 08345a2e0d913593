/*
 * Creates a token value whose two fields have no setters, so it can be shared.
 */
#include "sdk/BearerToken.h"

namespace tavrel {

std::shared_ptr<BearerToken> BearerToken::create(const std::string &token, int64_t expirationTime) {
    std::shared_ptr<BearerToken> bearer(new BearerToken());
    bearer->m_token = token;
    bearer->m_expirationTime = expirationTime;
    return bearer;
}

} // namespace tavrel
