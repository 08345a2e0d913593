// Whether an outgoing address may be dialled now by the pre-dial gate, below every screen; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Core.h"

#include <QString>
#include <memory>

// The last line of the pre-dial gate: a call creation, a blind transfer and a conference
// invitation ask here with the address that would go out, so that no road around the screens
// reaches an outside number without a verdict. Only Allow passes, and a Confirm for which the
// user chose "Call anyway" within the last minute (once). Without a gate registered every
// phone number is refused: the gate fails closed.
namespace DialCompliance {

// Empty when the address may be dialled; otherwise the reason the user reads. A refusal is
// logged here, with the number redacted.
QString refusal(const std::shared_ptr<const tavrel::Address> &address, const std::shared_ptr<tavrel::Core> &core);

} // namespace DialCompliance
