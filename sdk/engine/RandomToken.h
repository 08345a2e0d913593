// Random hexadecimal tokens for Call-IDs, tags, branches and client nonces; any thread.
#pragma once

#include <string>

namespace tavrel {

// Unpredictable (system generator): a guessable Call-ID or tag would let another party
// inject requests into a dialog.
std::string randomHex(int length);

} // namespace tavrel
