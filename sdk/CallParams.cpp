/*
 * Builds and copies call parameters, keeps the custom headers in the order they were added after
 * checking them, and turns a privacy mask into header text.
 */
#include "sdk/CallParams.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts keep bytes above 127 from reaching tolower as negative values.
bool sameName(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool validName(const std::string &name) {
    if (name.empty())
        return false;
    // RFC 3261 token characters only.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-.!%*_+`'~").find(c) != std::string_view::npos;
    });
}
} // namespace

std::shared_ptr<CallParams> CallParams::create() {
    return std::shared_ptr<CallParams>(new CallParams());
}

std::shared_ptr<CallParams> CallParams::clone() const {
    // The header list is copied, while the account and payload types stay shared with the source.
    return std::shared_ptr<CallParams>(new CallParams(*this));
}

void CallParams::addCustomHeader(const std::string &name, const std::string &value) {
    // A line break in a value would let the text add headers of its own to the request.
    if (!validName(name) || value.find_first_of("\r\n") != std::string::npos)
        return;
    m_headers.emplace_back(name, value);
}

std::string CallParams::getCustomHeader(const std::string &name) const {
    for (const auto &[n, v] : m_headers)
        if (sameName(n, name))
            return v;
    return {};
}

// Flags come out in the order of the calls below: mask 9 (User and Id) gives "user;id". Bits not
// listed, such as Default, add nothing.
std::string CallParams::privacyHeaderValue(unsigned int mask) {
    std::string out;
    auto add = [&](unsigned int flag, const char *name) {
        if (mask & flag)
            out += (out.empty() ? "" : ";") + std::string(name);
    };
    add(User, "user");
    add(Header, "header");
    add(Session, "session");
    add(Id, "id");
    add(Critical, "critical");
    return out;
}

} // namespace tavrel
