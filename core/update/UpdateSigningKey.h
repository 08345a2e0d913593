// The public key that signs update manifests, with an override for tests; any thread.
#pragma once

#include <QByteArray>

class UpdateSigningKey {
public:
    // Standard base64 of the release side's 32-byte Ed25519 public key. A build without one
    // carries 32 zero bytes (the placeholder): then automatic updates stay off.
    static const char *const PublicKey;

    // The override while one is set, as given; else the built-in key decoded (empty when it does
    // not decode).
    static QByteArray activeKey();
    // True when the active key is not 32 bytes or is all zeros.
    static bool isPlaceholder();
    // Replaces the built-in key for the rest of the process; tests set it before any check runs.
    static void setForTests(const QByteArray &key);
};
