// The parameters of a conference to create: subject, media, security, account and factory; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Conference.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class Account;

class ConferenceParams : public Object {
public:
    static std::shared_ptr<ConferenceParams> create();
    std::shared_ptr<ConferenceParams> clone() const { return std::shared_ptr<ConferenceParams>(new ConferenceParams(*this)); }

    void enableVideo(bool enable) { m_video = enable; }
    bool videoEnabled() const { return m_video; }
    void enableAudio(bool enable) { m_audio = enable; }
    bool audioEnabled() const { return m_audio; }
    // A conference of several participants (not a one-to-one meeting).
    void enableGroup(bool enable) { m_group = enable; }
    bool groupEnabled() const { return m_group; }
    void enableChat(bool enable) { m_chat = enable; }
    bool chatEnabled() const { return m_chat; }
    void setSubject(const std::string &subject) { m_subject = subject; }
    std::string getSubject() const { return m_subject; }
    void setSecurityLevel(Conference::SecurityLevel level) { m_security = level; }
    Conference::SecurityLevel getSecurityLevel() const { return m_security; }
    void setAccount(const std::shared_ptr<Account> &account) { m_account = account; }
    std::shared_ptr<Account> getAccount() const { return m_account; }
    // Null hosts the conference locally (no conference server).
    void setConferenceFactoryAddress(const std::shared_ptr<const Address> &address) { m_factory = address; }
    std::shared_ptr<const Address> getConferenceFactoryAddress() const { return m_factory; }
    void enableLocalParticipant(bool enable) { m_localParticipant = enable; }
    bool localParticipantEnabled() const { return m_localParticipant; }

private:
    ConferenceParams() = default;
    bool m_video = false;
    bool m_audio = true;
    bool m_chat = false;
    bool m_group = true;
    std::string m_subject;
    Conference::SecurityLevel m_security = Conference::SecurityLevel::None;
    std::shared_ptr<Account> m_account;
    std::shared_ptr<const Address> m_factory;
    bool m_localParticipant = true;
};

} // namespace tavrel
