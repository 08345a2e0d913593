// The key store over the OS keychain; SDK thread.
// Minimal placeholder: holds no key yet. The secure-storage issue replaces it.
#pragma once

#include "SecureKeyStore.h"

class NativeSecureKeyStore : public SecureKeyStore {};
