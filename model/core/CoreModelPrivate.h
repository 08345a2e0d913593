// What the core owner's files share: the text conversions between the application and the SDK; any thread.
#pragma once

#include "tool/Utils.h"

#include <QString>

#include <string>

namespace CoreModelPrivate {

inline std::string sdk(const QString &text) {
    return Utils::appStringToCoreString(text);
}

inline QString app(const std::string &text) {
    return Utils::coreStringToAppString(text);
}

} // namespace CoreModelPrivate
