// The parameters of a conference to create: subject, media, security, account and factory; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/ChatParams.h"
#include "sdk/Conference.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class Account;

class ConferenceParams : public Object {
public:
    static std::shared_ptr<ConferenceParams> create();
    std::shared_ptr<ConferenceParams> clone() const {
        std::shared_ptr<ConferenceParams> copy(new ConferenceParams(*this));
        copy->m_chatParams = m_chatParams->clone();
        return copy;
    }

    void enableVideo(bool enable) { m_video = enable; }
    bool videoEnabled() const { return m_video; }
    void enableAudio(bool enable) { m_audio = enable; }
    bool audioEnabled() const { return m_audio; }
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
    // Several participants (a group chat room on a conference server, a conference of many)
    // rather than one-to-one.
    void enableGroup(bool enable) { m_group = enable; }
    bool isGroupEnabled() const { return m_group; }
    // The chat part; never null.
    std::shared_ptr<ChatParams> getChatParams() const { return m_chatParams; }
    bool localParticipantEnabled() const { return m_localParticipant; }

private:
    ConferenceParams() = default;
    bool m_video = false;
    bool m_audio = true;
    bool m_chat = false;
    std::string m_subject;
    Conference::SecurityLevel m_security = Conference::SecurityLevel::None;
    std::shared_ptr<Account> m_account;
    std::shared_ptr<const Address> m_factory;
    bool m_localParticipant = true;
    bool m_group = false;
    std::shared_ptr<ChatParams> m_chatParams = ChatParams::create();
};

} // namespace tavrel
