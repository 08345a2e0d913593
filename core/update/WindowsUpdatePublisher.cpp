#include "WindowsUpdatePublisher.h"

// No code-signing certificate yet: with both empty every Windows install plan is refused.
const char *const WindowsUpdatePublisher::Subject = "";
const char *const WindowsUpdatePublisher::Thumbprints = "";
