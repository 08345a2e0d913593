// Edits the ";"-separated contact header parameters of an account ("reg-id=1;expires=5");
// pure functions, any thread.
#pragma once

#include <string>

class ContactParameters {
public:
    // Sets name=value, replacing an entry of the same name; the other entries keep their order.
    static std::string add(const std::string &parameters, const std::string &name,
                           const std::string &value);
    // Drops every entry of that name.
    static std::string remove(const std::string &parameters, const std::string &name);
};
