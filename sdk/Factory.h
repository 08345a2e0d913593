// The SDK's process-wide factory: configurations, cores, addresses, credentials, dial plans, folders; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/AuthInfo.h"
#include "sdk/BearerToken.h"
#include "sdk/Content.h"
#include "sdk/Config.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/DialPlan.h"
#include "sdk/FriendPhoneNumber.h"
#include "sdk/Object.h"
#include "sdk/ParticipantInfo.h"
#include "sdk/VideoSourceDescriptor.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Factory : public Object {
public:
    // The singleton, made on first use.
    static std::shared_ptr<Factory> get();

    // An independent configuration read from the file now (a missing file gives an empty
    // one); null when the file exists but cannot be read.
    std::shared_ptr<Config> createConfig(const std::string &path);
    std::shared_ptr<Config> createConfigWithFactory(const std::string &path, const std::string &factoryPath);
    // Read-only.
    std::shared_ptr<Config> createConfigFromString(const std::string &text);
    // A core over the configuration; systemContext is unused. [sip] engine chooses its network
    // engine: "real" (SIP over UDP, TCP and TLS on the [sip] sip_port, sip_tcp_port and
    // sip_tls_port of [sip] bind_address, else of the host's default address, followed as it
    // changes) or
    // "simulated"; without the key, the factory's default engine. A real engine that cannot
    // start leaves the core with an unreachable network.
    // (TestControl::failNextCoreStart makes the start of the next core made here fail.)
    std::shared_ptr<Core> createCoreWithConfig(const std::shared_ptr<Config> &config, void *systemContext);
    // The engine of cores whose configuration names none: "simulated" unless set; the program
    // sets "real" at start.
    void setDefaultEngine(const std::string &name) { m_defaultEngine = name; }
    std::string getDefaultEngine() const { return m_defaultEngine; }

    // The content of a file of the profile; null for an empty path.
    std::shared_ptr<Content> createContentFromFile(const std::string &path);
    // The meeting an iCalendar content describes (IcalendarInvitation::read, with its limits);
    // null for a content that is no calendar or that the reader refuses.
    std::shared_ptr<ConferenceInfo> createConferenceInfoFromIcalendarContent(const std::shared_ptr<const Content> &content);
    // Null when the text is no SIP address.
    std::shared_ptr<Address> createAddress(const std::string &text);
    // An empty meeting (state New), to fill and hand to a scheduler.
    std::shared_ptr<ConferenceInfo> createConferenceInfo() const { return ConferenceInfo::create(); }
    // A participant of a meeting (role Speaker); null without an address.
    std::shared_ptr<ParticipantInfo> createParticipantInfo(const std::shared_ptr<const Address> &address) const {
        return address ? ParticipantInfo::create(address) : nullptr;
    }
    // A descriptor that names no source yet.
    std::shared_ptr<VideoSourceDescriptor> createVideoSourceDescriptor() const { return VideoSourceDescriptor::create(); }
    std::shared_ptr<AuthInfo> createAuthInfo(const std::string &username, const std::string &userid,
                                             const std::string &password, const std::string &ha1,
                                             const std::string &realm, const std::string &domain);
    std::shared_ptr<BearerToken> createBearerToken(const std::string &token, int64_t expirationTime);
    std::list<std::shared_ptr<DialPlan>> getDialPlans() const;
    std::shared_ptr<FriendPhoneNumber> createFriendPhoneNumber(const std::string &phoneNumber, const std::string &label) {
        return FriendPhoneNumber::create(phoneNumber, label);
    }

    void setKvdpluginsDir(const std::string &path) { m_kvdpluginsDir = path; }
    std::string getKvdpluginsDir() const { return m_kvdpluginsDir; }
    void setTopResourcesDir(const std::string &path) { m_topResourcesDir = path; }
    std::string getTopResourcesDir() const { return m_topResourcesDir; }
    void setDataDir(const std::string &path) { m_dataDir = path; }
    std::string getDataDir() const { return m_dataDir; }
    void setDownloadDir(const std::string &path) { m_downloadDir = path; }
    std::string getDownloadDir() const { return m_downloadDir; }
    void setConfigDir(const std::string &path) { m_configDir = path; }
    std::string getConfigDir() const { return m_configDir; }
    // The top resources folder followed by "/sounds/tavrel".
    std::string getSoundResourcesDir() const;

private:
    Factory() = default;
    std::string m_defaultEngine = "simulated";
    std::string m_kvdpluginsDir, m_topResourcesDir, m_dataDir, m_downloadDir, m_configDir;
};

} // namespace tavrel
