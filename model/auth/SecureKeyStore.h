// Where the master key of the encrypted profile is kept; SDK thread.
// Minimal placeholder of the secure-storage subsystem's interface; that issue replaces it.
#pragma once

class SecureKeyStore {
public:
    virtual ~SecureKeyStore() = default;
};
