// The public key that signs update manifests, with an override for tests; any thread.
#pragma once

#include <QByteArray>

#include <optional>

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
    // Defined only in the key-override library that tests and the demo program link
    // (UpdateSigningKeyForTests.cpp): the program cannot replace its release key.
    static void setForTests(const QByteArray &key);

private:
    // Written only by setForTests; empty in the program, which links no writer.
    static std::optional<QByteArray> s_testKey;
};
