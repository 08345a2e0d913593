// The core's settings kept in its configuration: media encryption, transports, codecs,
// certificates, video, the user agent and log collection; members of Core beside Core.cpp, SDK
// thread.
#include "sdk/Core.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace tavrel {

namespace {
// These names are the stored form of the setting, used both to write it and to recognise it when
// read back, so changing one makes values already saved under the old name read as None.
const char *encryptionName(MediaEncryption e) {
    switch (e) {
    case MediaEncryption::SRTP: return "srtp";
    case MediaEncryption::ZRTP: return "zrtp";
    case MediaEncryption::DTLS: return "dtls";
    // None leaves the switch and shares the final return with any value outside the enumeration,
    // so the function always yields a usable name.
    case MediaEncryption::None: break;
    }
    return "none";
}
} // namespace

// True for the prefix followed by digits only: with "audio_codec_", the name "audio_codec_12"
// passes, while "audio_codec_x" and the bare "audio_codec_" do not. The size test comes first
// because all_of over an empty tail would answer true.
bool Core::isIndexedSection(const std::string &name, const std::string &prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    // isdigit is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    return std::all_of(name.begin() + long(prefix.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

void Core::setMediaEncryption(MediaEncryption encryption) {
    m_config->setString("sip", "media_encryption", encryptionName(encryption));
}

// Compares the stored text with the name of each real encryption; an absent key, "none" and any
// unknown or differently cased text all end as None.
MediaEncryption Core::getMediaEncryption() const {
    const std::string name = m_config->getString("sip", "media_encryption", "none");
    for (auto e : {MediaEncryption::SRTP, MediaEncryption::ZRTP, MediaEncryption::DTLS})
        if (name == encryptionName(e))
            return e;
    return MediaEncryption::None;
}

void Core::setMediaEncryptionMandatory(bool mandatory) { m_config->setBool("sip", "media_encryption_mandatory", mandatory); }
bool Core::isMediaEncryptionMandatory() const { return m_config->getBool("sip", "media_encryption_mandatory", false); }

// Built from the configuration at each call; absent keys give UDP 5060, TCP 5060, TLS 5061 and
// DTLS 0. Factory::createCoreWithConfig reads the first three keys with the same defaults for the
// real engine, so the two places must change together.
std::shared_ptr<Transports> Core::getTransports() const {
    return Transports::create(m_config->getInt("sip", "sip_port", 5060), m_config->getInt("sip", "sip_tcp_port", 5060),
                              m_config->getInt("sip", "sip_tls_port", 5061), m_config->getInt("sip", "sip_dtls_port", 0));
}

// Writes the four ports to the configuration and does nothing else here; a null argument leaves
// the stored ports as they are.
void Core::setTransports(const std::shared_ptr<const Transports> &t) {
    if (!t)
        return;
    m_config->setInt("sip", "sip_port", t->getUdpPort());
    m_config->setInt("sip", "sip_tcp_port", t->getTcpPort());
    m_config->setInt("sip", "sip_tls_port", t->getTlsPort());
    m_config->setInt("sip", "sip_dtls_port", t->getDtlsPort());
}

// Reorders the core's codecs without adding or losing any. Types are compared by pointer, so one
// that is not among the core's own objects is ignored, and a repeated one counts once: with A, B,
// C held and C, X, C given, the result is C, A, B. The new order is saved at once.
void Core::setAudioPayloadTypes(const std::list<std::shared_ptr<PayloadType>> &types) {
    std::list<std::shared_ptr<PayloadType>> ordered;
    for (const auto &type : types)
        if (std::find(m_audioPayloadTypes.begin(), m_audioPayloadTypes.end(), type) != m_audioPayloadTypes.end() &&
            std::find(ordered.begin(), ordered.end(), type) == ordered.end())
            ordered.push_back(type);
    // Types left out keep their place after the given ones.
    for (const auto &type : m_audioPayloadTypes)
        if (std::find(ordered.begin(), ordered.end(), type) == ordered.end())
            ordered.push_back(type);
    m_audioPayloadTypes = ordered;
    saveAudioCodecs();
}

// Rewrites the whole list as audio_codec_0, audio_codec_1 and so on, in the current order. Old
// numbered sections are cleaned first; otherwise a shorter list would leave stale entries behind
// it, which loadAudioCodecs would take up again.
void Core::saveAudioCodecs() {
    for (const auto &name : m_config->getSectionsNamesList())
        if (isIndexedSection(name, "audio_codec_"))
            m_config->cleanSection(name);
    int index = 0;
    for (const auto &type : m_audioPayloadTypes) {
        // Numbers run from 0 without gaps, which loadAudioCodecs depends on to find the end of the
        // list.
        const std::string section = "audio_codec_" + std::to_string(index++);
        m_config->setString(section, "mime", type->getMimeType());
        m_config->setInt(section, "rate", type->getClockRate());
        m_config->setInt(section, "channels", type->getChannels());
        m_config->setBool(section, "enabled", type->enabled());
    }
}

// Applies the stored order and enabled flags to the codecs the core already holds; it creates none
// and writes nothing back.
void Core::loadAudioCodecs() {
    std::list<std::shared_ptr<PayloadType>> ordered;
    // The first missing number ends the list: with sections 0, 1 and 3 stored, only 0 and 1 are
    // read.
    for (int i = 0; m_config->hasSection("audio_codec_" + std::to_string(i)); ++i) {
        const std::string section = "audio_codec_" + std::to_string(i);
        const std::string mime = m_config->getString(section, "mime", "");
        const int rate = m_config->getInt(section, "rate", 0);
        // Codecs this core does not have are skipped; those not stored keep their place after.
        for (const auto &type : m_audioPayloadTypes)
            if (type->getMimeType() == mime && type->getClockRate() == rate &&
                std::find(ordered.begin(), ordered.end(), type) == ordered.end()) {
                // A section without the key turns the codec on. The flag is set on the shared
                // PayloadType object itself, so other holders of that object see it too.
                type->enable(m_config->getBool(section, "enabled", true));
                ordered.push_back(type);
            }
    }
    // Codecs without a stored section are appended with their enabled state untouched.
    for (const auto &type : m_audioPayloadTypes)
        if (std::find(ordered.begin(), ordered.end(), type) == ordered.end())
            ordered.push_back(type);
    m_audioPayloadTypes = ordered;
}

void Core::setRootCa(const std::string &path) { m_config->setString("sip", "root_ca", path); }
std::string Core::getRootCa() const { return m_config->getString("sip", "root_ca", ""); }
std::string Core::getLdapRootCa() const { return m_config->getString("ldap", "root_ca", ""); }
void Core::verifyServerCertificates(bool verify) { m_config->setBool("sip", "verify_server_certs", verify); }
// Without the key, verification is on; the same holds for the name check below. The factory reads
// both keys with the same defaults when it makes a real engine.
bool Core::isVerifyServerCertificates() const { return m_config->getBool("sip", "verify_server_certs", true); }
void Core::verifyServerCn(bool verify) { m_config->setBool("sip", "verify_server_cn", verify); }
bool Core::isVerifyServerCn() const { return m_config->getBool("sip", "verify_server_cn", true); }
void Core::enableVideoCapture(bool enable) { m_config->setBool("video", "capture", enable); }
bool Core::videoCaptureEnabled() const { return m_config->getBool("video", "capture", true); }
void Core::enableVideoDisplay(bool enable) { m_config->setBool("video", "display", enable); }
bool Core::videoDisplayEnabled() const { return m_config->getBool("video", "display", true); }

std::shared_ptr<VideoActivationPolicy> Core::getVideoActivationPolicy() const {
    auto policy = VideoActivationPolicy::create();
    policy->setAutomaticallyAccept(m_config->getBool("video", "automatically_accept", false));
    policy->setAutomaticallyInitiate(m_config->getBool("video", "automatically_initiate", false));
    // The number comes from an editable configuration, so it is checked against the range 0
    // (Inactive) to 3 (SendRecv) before the cast: 2 gives RecvOnly, while -1 (Invalid) or 7 falls
    // back to SendRecv.
    const int direction = m_config->getInt("video", "automatically_accept_direction", int(MediaDirection::SendRecv));
    policy->setAutomaticallyAcceptDirection(direction >= int(MediaDirection::Inactive) &&
                                                    direction <= int(MediaDirection::SendRecv)
                                                ? MediaDirection(direction)
                                                : MediaDirection::SendRecv);
    return policy;
}

// Stores the direction as its enumeration number, so getVideoActivationPolicy depends on those
// numbers staying fixed. A null policy changes nothing.
void Core::setVideoActivationPolicy(const std::shared_ptr<const VideoActivationPolicy> &policy) {
    if (!policy)
        return;
    m_config->setBool("video", "automatically_accept", policy->getAutomaticallyAccept());
    m_config->setBool("video", "automatically_initiate", policy->getAutomaticallyInitiate());
    m_config->setInt("video", "automatically_accept_direction", int(policy->getAutomaticallyAcceptDirection()));
}

// Kept in members only, not in the configuration, so it has to be set again for each core.
void Core::setUserAgent(const std::string &name, const std::string &version) {
    m_userAgentName = name;
    m_userAgentVersion = version;
}

// "App" with version "1.2" gives "App/1.2"; an empty version gives "App" without the slash.
std::string Core::getUserAgent() const {
    return m_userAgentVersion.empty() ? m_userAgentName : m_userAgentName + '/' + m_userAgentVersion;
}

void Core::setNortpTimeout(int seconds) { m_config->setInt("rtp", "nortp_timeout", seconds); }
int Core::getNortpTimeout() const { return m_config->getInt("rtp", "nortp_timeout", 30); }
// The core-wide switch over every friend list's presence subscriptions: off, no list follows
// anyone whatever its own switch says, and what was followed is withdrawn.
void Core::enableFriendListSubscription(bool enable) {
    // Setting the value already in force stops here, so the subscriptions are not gone through
    // again for nothing.
    if (enable == isFriendListSubscriptionEnabled())
        return;
    m_config->setBool("net", "friendlist_subscription_enabled", enable);
    // Runs after the new value is stored, so that a read of the switch during the update sees it.
    updatePresenceSubscriptions();
}
bool Core::isFriendListSubscriptionEnabled() const { return m_config->getBool("net", "friendlist_subscription_enabled", true); }
// The reason is ignored; chat is a plain flag of this core and is not saved.
void Core::disableChat(Reason) { m_chatEnabled = false; }
void Core::enableChat() { m_chatEnabled = true; }
bool Core::chatEnabled() const { return m_chatEnabled; }
void Core::enableMeetingInvitationsWithoutChat(bool enable) { m_meetingInvitationsWithoutChat = enable; }
bool Core::meetingInvitationsWithoutChatEnabled() const { return m_meetingInvitationsWithoutChat; }
// Either flag is enough: with chat off, invitations are still allowed once they are enabled
// without chat.
bool Core::meetingInvitationsEnabled() const { return m_chatEnabled || m_meetingInvitationsWithoutChat; }
void Core::setLogCollectionUploadServerUrl(const std::string &url) { m_config->setString("misc", "log_collection_upload_server_url", url); }
std::string Core::getFileTransferServer() const { return m_config->getString("misc", "file_transfer_server_url", ""); }
void Core::setFileTransferServer(const std::string &url) { m_config->setString("misc", "file_transfer_server_url", url); }
std::string Core::getLogCollectionUploadServerUrl() const { return m_config->getString("misc", "log_collection_upload_server_url", ""); }

namespace {
// Log collection belongs to the process, not to one core, so it lives outside the configuration
// and is lost at exit. The mutex guards every other field.
struct LogCollectionSettings {
    std::mutex mutex;
    std::string path;
    std::string prefix = "tavrel";
    // In bytes: 10 * 1024 * 1024 is 10485760.
    size_t maxFileSize = 10 * 1024 * 1024;
    LogCollectionState state = LogCollectionState::Disabled;
};

// The local static is built on first use, and the language makes that safe when several threads
// arrive together. Callers must take the mutex before touching the fields.
LogCollectionSettings &logCollection() {
    static LogCollectionSettings settings;
    return settings;
}
} // namespace

void Core::setLogCollectionPath(const std::string &path) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().path = path;
}
std::string Core::getLogCollectionPath() {
    std::lock_guard lock(logCollection().mutex);
    // The copy to return is made before the lock is released, so a concurrent setter cannot change
    // the text midway. Returning a reference would lose that.
    return logCollection().path;
}
void Core::setLogCollectionPrefix(const std::string &prefix) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().prefix = prefix;
}
std::string Core::getLogCollectionPrefix() {
    std::lock_guard lock(logCollection().mutex);
    return logCollection().prefix;
}
void Core::setLogCollectionMaxFileSize(size_t size) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().maxFileSize = size;
}
size_t Core::getLogCollectionMaxFileSize() {
    std::lock_guard lock(logCollection().mutex);
    return logCollection().maxFileSize;
}
// Takes the same non-recursive mutex as the other accessors, so none of them may be called while
// it is held.
void Core::enableLogCollection(LogCollectionState state) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().state = state;
}
LogCollectionState Core::logCollectionEnabled() {
    std::lock_guard lock(logCollection().mutex);
    return logCollection().state;
}
void Core::setZrtpSecretsFile(const std::string &path) { m_config->setString("misc", "zrtp_secrets_file", path); }
std::string Core::getZrtpSecretsFile() const { return m_config->getString("misc", "zrtp_secrets_file", ""); }
void Core::setUserCertificatesPath(const std::string &path) { m_config->setString("misc", "user_certificates_path", path); }
std::string Core::getUserCertificatesPath() const { return m_config->getString("misc", "user_certificates_path", ""); }

} // namespace tavrel
