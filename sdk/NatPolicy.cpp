/*
 * Copies a policy and turns its four protocol switches into comma-separated text and back; the
 * server and user name are not part of that text.
 */
#include "sdk/NatPolicy.h"

namespace tavrel {

std::shared_ptr<NatPolicy> NatPolicy::create() {
    return std::shared_ptr<NatPolicy>(new NatPolicy());
}

std::shared_ptr<NatPolicy> NatPolicy::clone() const {
    return std::shared_ptr<NatPolicy>(new NatPolicy(*this));
}

std::string NatPolicy::protocolsText() const {
    std::string out;
    auto add = [&out](bool on, const char *name) {
        if (!on)
            return;
        if (!out.empty())
            out += ',';
        out += name;
    };
    add(m_stun, "stun");
    add(m_turn, "turn");
    add(m_ice, "ice");
    add(m_upnp, "upnp");
    return out;
}

// Compares whole items between commas, so "stunx" does not switch STUN on, and spaces are not
// trimmed.
void NatPolicy::setProtocolsText(const std::string &text) {
    auto has = [&text](const std::string &name) {
        size_t start = 0;
        // With no comma left, end is the text's size and start becomes size + 1, which ends the
        // loop.
        while (start <= text.size()) {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            if (text.compare(start, end - start, name) == 0)
                return true;
            start = end + 1;
        }
        return false;
    };
    m_stun = has("stun");
    m_turn = has("turn");
    m_ice = has("ice");
    m_upnp = has("upnp");
}

} // namespace tavrel
