// Which click-to-call targets go to the pre-dial card: phone numbers only; the interpreter's thread.
#pragma once

#include <QString>
#include <functional>

namespace ClickToCallPreDial {

// The returned function passes a target to inner only when inner is set and the target, after
// one optional leading "+", is a non-empty run of the digits 0 to 9: service codes ("*", "#")
// and SIP addresses have no pre-dial context to show.
std::function<void(const QString &)> presenter(std::function<void(const QString &)> inner);

} // namespace ClickToCallPreDial
