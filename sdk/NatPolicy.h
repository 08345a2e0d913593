// NAT traversal settings of an account (STUN, TURN, ICE, UPnP); SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// Holds settings and acts on none of them: a setter only stores its value, so STUN can be on while
// the server is still empty. The switches start off.
class NatPolicy : public Object {
public:
    static std::shared_ptr<NatPolicy> create();
    // The copy is an object of its own; changing it leaves the original as it was.
    std::shared_ptr<NatPolicy> clone() const;

    std::string getStunServer() const { return m_stunServer; }
    void setStunServer(const std::string &v) { m_stunServer = v; }
    std::string getStunServerUsername() const { return m_stunServerUsername; }
    void setStunServerUsername(const std::string &v) { m_stunServerUsername = v; }
    bool stunEnabled() const { return m_stun; }
    void enableStun(bool v) { m_stun = v; }
    bool turnEnabled() const { return m_turn; }
    void enableTurn(bool v) { m_turn = v; }
    bool iceEnabled() const { return m_ice; }
    void enableIce(bool v) { m_ice = v; }
    bool upnpEnabled() const { return m_upnp; }
    void enableUpnp(bool v) { m_upnp = v; }

    // "stun,turn,ice,upnp" form of the configuration's protocols key.
    std::string protocolsText() const;
    // Replaces all four switches: "stun,ice" turns STUN and ICE on and TURN and UPnP off, whatever
    // they were before. Unknown names are ignored.
    void setProtocolsText(const std::string &text);

private:
    NatPolicy() = default;
    std::string m_stunServer, m_stunServerUsername;
    bool m_stun = false, m_turn = false, m_ice = false, m_upnp = false;
};

} // namespace tavrel
