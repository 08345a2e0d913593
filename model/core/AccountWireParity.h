// The version 10 step of the configuration migration: the SIP wire defaults of an account
// (SIP outbound, RFC 5626); SDK thread.
#pragma once

#include "sdk/AccountParams.h"
#include "sdk/Enums.h"

#include <memory>

namespace accountwireparity {
// For a stored version of 9 or lower rewrites the wire defaults of the parameters and returns
// true; from version 10 on changes nothing and returns false.
bool apply(const std::shared_ptr<tavrel::AccountParams> &params, int version, tavrel::AVPFMode mode);
} // namespace accountwireparity
