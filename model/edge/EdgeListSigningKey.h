// The public key that signs downloaded edge lists, with an override for tests; any thread.
#pragma once

#include <QByteArray>

#include <optional>

class EdgeListSigningKey {
public:
    // Base64 of the deployment's 32-byte Ed25519 public key. A build without one carries 32 zero
    // bytes (the placeholder): then only the shipped list is ever used.
    static const char *const PublicKey;

    // The override while one is set, else the built-in key decoded (empty when it does not decode).
    static QByteArray activeKey();
    // True when the active key is not 32 bytes or is all zeros.
    static bool isPlaceholder();
    // Replaces the built-in key until called with a null array. Tests set it before any
    // verification starts; it is not guarded. Defined only in the key-override library that
    // tests and the demo program link (EdgeListSigningKeyForTests.cpp): the program cannot
    // replace its deployment key.
    static void setForTests(const QByteArray &key);

private:
    // Written only by setForTests; empty in the program, which links no writer.
    static std::optional<QByteArray> s_testKey;
};
