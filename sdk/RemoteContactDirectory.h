// A remote contact directory (LDAP or CardDAV server) configured on the core; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// Only the server is kept: no directory is queried by this SDK layer.
class RemoteContactDirectory : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class Type { CardDav = 0, Ldap = 1 };

    static std::shared_ptr<RemoteContactDirectory> create(Type type, const std::string &serverUrl) {
        auto directory = std::shared_ptr<RemoteContactDirectory>(new RemoteContactDirectory());
        directory->m_type = type;
        directory->m_serverUrl = serverUrl;
        return directory;
    }
    Type getType() const { return m_type; }
    std::string getServerUrl() const { return m_serverUrl; }

private:
    RemoteContactDirectory() = default;
    Type m_type = Type::CardDav;
    std::string m_serverUrl;
};

} // namespace tavrel
