#include "sdk/AccountParams.h"

#include "sdk/Config.h"

namespace tavrel {

namespace {
std::shared_ptr<Address> paramsCopyOf(const std::shared_ptr<const Address> &address) {
    return address ? address->clone() : nullptr;
}
std::shared_ptr<Address> parsed(const Config &config, const std::string &section, const std::string &key) {
    const std::string text = config.getString(section, key, "");
    return text.empty() ? nullptr : Address::parse(text);
}
const char *kCustomPrefix = "x-custom-";
} // namespace

std::shared_ptr<AccountParams> AccountParams::create() {
    return std::shared_ptr<AccountParams>(new AccountParams());
}

std::shared_ptr<AccountParams> AccountParams::clone() const {
    std::shared_ptr<AccountParams> copy(new AccountParams(*this));
    // Deep copies: the parameters own their addresses and NAT policy.
    copy->m_identity = paramsCopyOf(m_identity);
    copy->m_server = paramsCopyOf(m_server);
    copy->m_routes.clear();
    for (const auto &route : m_routes)
        copy->m_routes.push_back(route->clone());
    copy->m_natPolicy = m_natPolicy ? m_natPolicy->clone() : nullptr;
    copy->m_conferenceFactory = paramsCopyOf(m_conferenceFactory);
    copy->m_avConferenceFactory = paramsCopyOf(m_avConferenceFactory);
    copy->m_voicemail = paramsCopyOf(m_voicemail);
    copy->m_mwiServer = paramsCopyOf(m_mwiServer);
    return copy;
}

std::shared_ptr<AccountParams> AccountParams::fromConfig(const Config &config, const std::string &section) {
    auto params = create();
    params->m_identity = parsed(config, section, "reg_identity");
    params->m_server = parsed(config, section, "reg_proxy");
    for (const auto &text : config.getStringList(section, "reg_route", {}))
        if (auto route = Address::parse(text))
            params->m_routes.push_back(route);
    params->m_expires = config.getInt(section, "reg_expires", params->m_expires);
    params->m_register = config.getBool(section, "reg_sendregister", params->m_register);
    params->m_publish = config.getBool(section, "publish", params->m_publish);
    params->m_publishExpires = config.getInt(section, "publish_expires", params->m_publishExpires);
    params->m_avpf = AVPFMode(config.getInt(section, "avpf", int(params->m_avpf)));
    params->m_rtpBundle = config.getBool(section, "rtp_bundle", params->m_rtpBundle);
    params->m_cpim = config.getBool(section, "cpim_in_basic_chat_rooms_enabled", params->m_cpim);
    params->m_imEncryptionMandatory = config.getBool(section, "im_encryption_mandatory", params->m_imEncryptionMandatory);
    params->m_dialEscapePlus = config.getBool(section, "dial_escape_plus", params->m_dialEscapePlus);
    params->m_realm = config.getString(section, "realm", "");
    params->m_conferenceFactory = parsed(config, section, "conference_factory_uri");
    params->m_avConferenceFactory = parsed(config, section, "audio_video_conference_factory_uri");
    params->m_voicemail = parsed(config, section, "voicemail_uri");
    params->m_mwiServer = parsed(config, section, "mwi_server_uri");
    params->m_vantaServerUrl = config.getString(section, "vanta_server_url", "");
    params->m_vantaAlgo = config.getString(section, "vanta_algo", "");
    params->m_ccmpServerUrl = config.getString(section, "ccmp_server_url", "");
    params->m_pictureUri = config.getString(section, "picture_uri", "");
    params->m_internationalPrefix = config.getString(section, "dial_prefix", "");
    params->m_internationalPrefixIso = config.getString(section, "dial_prefix_iso", "");
    params->m_contactParameters = config.getString(section, "contact_parameters", "");
    params->m_contactUriParameters = config.getString(section, "contact_uri_parameters", "");
    for (const auto &key : config.getKeysNamesList(section))
        if (key.rfind(kCustomPrefix, 0) == 0)
            params->m_customParams[key.substr(std::string(kCustomPrefix).size())] = config.getString(section, key, "");
    const std::string natRef = config.getString(section, "nat_policy_ref", "");
    if (!natRef.empty() && config.hasSection(natRef)) {
        auto policy = NatPolicy::create();
        policy->setStunServer(config.getString(natRef, "stun_server", ""));
        policy->setStunServerUsername(config.getString(natRef, "stun_server_username", ""));
        policy->setProtocolsText(config.getString(natRef, "protocols", ""));
        params->m_natPolicy = policy;
    }
    return params;
}

void AccountParams::toConfig(Config &config, const std::string &section, const std::string &natSection) const {
    auto setAddress = [&](const char *key, const std::shared_ptr<Address> &address) {
        if (address)
            config.setString(section, key, address->asString());
        else
            config.cleanEntry(section, key);
    };
    setAddress("reg_identity", m_identity);
    setAddress("reg_proxy", m_server);
    std::list<std::string> routes;
    for (const auto &route : m_routes)
        routes.push_back(route->asString());
    if (routes.empty())
        config.cleanEntry(section, "reg_route");
    else
        config.setStringList(section, "reg_route", routes);
    config.setInt(section, "reg_expires", m_expires);
    config.setBool(section, "reg_sendregister", m_register);
    config.setBool(section, "publish", m_publish);
    config.setInt(section, "publish_expires", m_publishExpires);
    config.setInt(section, "avpf", int(m_avpf));
    config.setBool(section, "rtp_bundle", m_rtpBundle);
    config.setBool(section, "cpim_in_basic_chat_rooms_enabled", m_cpim);
    // Written only when set: the default leaves older sections as they were.
    if (m_imEncryptionMandatory)
        config.setBool(section, "im_encryption_mandatory", true);
    else
        config.cleanEntry(section, "im_encryption_mandatory");
    config.setBool(section, "dial_escape_plus", m_dialEscapePlus);
    config.setString(section, "realm", m_realm);
    setAddress("conference_factory_uri", m_conferenceFactory);
    setAddress("audio_video_conference_factory_uri", m_avConferenceFactory);
    setAddress("voicemail_uri", m_voicemail);
    setAddress("mwi_server_uri", m_mwiServer);
    config.setString(section, "vanta_server_url", m_vantaServerUrl);
    config.setString(section, "vanta_algo", m_vantaAlgo);
    config.setString(section, "ccmp_server_url", m_ccmpServerUrl);
    config.setString(section, "picture_uri", m_pictureUri);
    config.setString(section, "dial_prefix", m_internationalPrefix);
    config.setString(section, "dial_prefix_iso", m_internationalPrefixIso);
    config.setString(section, "contact_parameters", m_contactParameters);
    config.setString(section, "contact_uri_parameters", m_contactUriParameters);
    for (const auto &[key, value] : m_customParams)
        config.setString(section, kCustomPrefix + key, value);
    if (m_natPolicy) {
        config.setString(section, "nat_policy_ref", natSection);
        config.cleanSection(natSection);
        config.setString(natSection, "stun_server", m_natPolicy->getStunServer());
        config.setString(natSection, "stun_server_username", m_natPolicy->getStunServerUsername());
        config.setString(natSection, "protocols", m_natPolicy->protocolsText());
    } else {
        config.cleanEntry(section, "nat_policy_ref");
        config.cleanSection(natSection);
    }
}

int AccountParams::setIdentityAddress(const std::shared_ptr<const Address> &identity) {
    if (!identity || !identity->isValid())
        return -1;
    m_identity = identity->clone();
    return 0;
}

std::string AccountParams::getDomain() const {
    return m_identity ? m_identity->getDomain() : std::string();
}

int AccountParams::setServerAddress(const std::shared_ptr<const Address> &server) {
    m_server = paramsCopyOf(server);
    return 0;
}

TransportType AccountParams::getTransport() const {
    return m_server ? m_server->getTransport() : TransportType::Udp;
}

void AccountParams::setTransport(TransportType transport) {
    if (m_server)
        m_server->setTransport(transport);
}

int AccountParams::setRoutesAddresses(const std::list<std::shared_ptr<Address>> &routes) {
    m_routes.clear();
    for (const auto &route : routes)
        if (route)
            m_routes.push_back(route->clone());
    return 0;
}

std::list<std::shared_ptr<Address>> AccountParams::getRoutesAddresses() const {
    std::list<std::shared_ptr<Address>> routes;
    for (const auto &route : m_routes)
        routes.push_back(route->clone());
    return routes;
}

void AccountParams::enableOutboundProxy(bool enable) {
    if (!enable) {
        m_routes.clear();
    } else if (m_routes.empty() && m_server) {
        m_routes.push_back(m_server->clone());
    }
}

void AccountParams::setNatPolicy(const std::shared_ptr<NatPolicy> &policy) {
    m_natPolicy = policy ? policy->clone() : nullptr;
}

std::string AccountParams::getConferenceFactoryUri() const {
    return m_conferenceFactory ? m_conferenceFactory->asStringUriOnly() : std::string();
}

void AccountParams::setConferenceFactoryUri(const std::string &uri) {
    m_conferenceFactory = uri.empty() ? nullptr : Address::parse(uri);
}

void AccountParams::setConferenceFactoryAddress(const std::shared_ptr<const Address> &address) {
    m_conferenceFactory = paramsCopyOf(address);
}

void AccountParams::setAudioVideoConferenceFactoryAddress(const std::shared_ptr<const Address> &address) {
    m_avConferenceFactory = paramsCopyOf(address);
}

void AccountParams::setVoicemailAddress(const std::shared_ptr<const Address> &address) {
    m_voicemail = paramsCopyOf(address);
}

void AccountParams::setMwiServerAddress(const std::shared_ptr<const Address> &address) {
    m_mwiServer = paramsCopyOf(address);
}

std::string AccountParams::getCustomParam(const std::string &key) const {
    const auto it = m_customParams.find(key);
    return it == m_customParams.end() ? std::string() : it->second;
}

} // namespace tavrel
