#include "PlatformUrl.h"

using namespace Qt::StringLiterals;

namespace PlatformUrl {
bool isAllowed(const QUrl &url) {
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}
} // namespace PlatformUrl
