// The chat part of the parameters of a room to create: backend, encryption, ephemeral messages; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>

namespace tavrel {

class ChatParams : public Object {
public:
    // Basic: SIP MESSAGE between two parties; ServerBased: rooms on a conference server. The numbers
    // are stored in configurations and sent to peers, so they never change.
    enum class Backend { None = 0, Basic = 1, ServerBased = 2 };
    enum class EncryptionBackend { None = 0, Vanta = 1 };

    static std::shared_ptr<ChatParams> create() { return std::shared_ptr<ChatParams>(new ChatParams()); }
    std::shared_ptr<ChatParams> clone() const { return std::shared_ptr<ChatParams>(new ChatParams(*this)); }

    void setBackend(Backend backend) { m_backend = backend; }
    Backend getBackend() const { return m_backend; }
    void setEncryptionBackend(EncryptionBackend backend) { m_encryption = backend; }
    EncryptionBackend getEncryptionBackend() const { return m_encryption; }
    // Seconds a message lives once read; 0 turns ephemeral messages off.
    void setEphemeralLifetime(long seconds) { m_ephemeralLifetime = seconds < 0 ? 0 : seconds; }
    long getEphemeralLifetime() const { return m_ephemeralLifetime; }
    void deactivateEphemeral() { m_ephemeralLifetime = 0; }

private:
    ChatParams() = default;
    Backend m_backend = Backend::Basic;
    EncryptionBackend m_encryption = EncryptionBackend::None;
    long m_ephemeralLifetime = 0;
};

} // namespace tavrel
