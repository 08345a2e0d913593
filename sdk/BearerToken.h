// A bearer token (OAuth access or refresh token) with its expiry; a value, any thread.
#pragma once

#include "sdk/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavrel {

class BearerToken : public Object {
public:
    // expirationTime: seconds since the Unix epoch; 0 for unknown.
    static std::shared_ptr<BearerToken> create(const std::string &token, int64_t expirationTime);

    std::string getToken() const { return m_token; }
    int64_t getExpirationTime() const { return m_expirationTime; }

private:
    BearerToken() = default;
    std::string m_token;
    int64_t m_expirationTime = 0;
};

} // namespace tavrel
