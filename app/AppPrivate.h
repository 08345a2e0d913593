// What several of the application object's source files share: the product name and the window
// icon; any thread.
#pragma once

#include <QString>

namespace AppPrivate {
using namespace Qt::StringLiterals;

inline const QString ProductName = u"RururarEzov"_s;
inline const QString WindowIconPath = u":/data/image/logo.svg"_s;
} // namespace AppPrivate
