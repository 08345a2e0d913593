#include "ContactParameters.h"

#include <vector>

namespace {

std::vector<std::string> split(const std::string &parameters) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= parameters.size()) {
        const auto end = parameters.find(';', start);
        const std::string part =
            parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::string nameOf(const std::string &part) {
    return part.substr(0, part.find('='));
}

std::string join(const std::vector<std::string> &parts) {
    std::string result;
    for (const std::string &part : parts) {
        if (!result.empty())
            result += ';';
        result += part;
    }
    return result;
}

} // namespace

std::string ContactParameters::add(const std::string &parameters, const std::string &name,
                                   const std::string &value) {
    std::vector<std::string> parts = split(parameters);
    const std::string entry = value.empty() ? name : name + "=" + value;
    for (std::string &part : parts) {
        if (nameOf(part) == name) {
            part = entry;
            return join(parts);
        }
    }
    parts.push_back(entry);
    return join(parts);
}

std::string ContactParameters::remove(const std::string &parameters, const std::string &name) {
    std::vector<std::string> kept;
    for (const std::string &part : split(parameters)) {
        if (nameOf(part) != name)
            kept.push_back(part);
    }
    return join(kept);
}
