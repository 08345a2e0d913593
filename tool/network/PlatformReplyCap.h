// Holds a platform reply's body to PlatformReply::MaxBodyBytes while it arrives; GUI thread.
#pragma once

#include <memory>

class QNetworkReply;

namespace PlatformReplyCap {
// Aborts the reply as soon as its announced or received body passes the limit, so a broken or
// hostile server cannot make the client hold an unbounded body. The flag turns true when that
// happened; the reply then finishes with no usable body.
std::shared_ptr<bool> watch(QNetworkReply *reply);
} // namespace PlatformReplyCap
