// The SIP settings of one account: identity, server, routes, registration and extras; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Enums.h"
#include "sdk/NatPolicy.h"
#include "sdk/Object.h"

#include <list>
#include <map>
#include <memory>
#include <string>

namespace tavrel {

class Config;

// A value object: an account copies the parameters it is given, so changing a parameters
// object after setParams() changes nothing until it is applied again.
class AccountParams : public Object {
public:
    static std::shared_ptr<AccountParams> create();
    // Parameters from a configuration section ("proxy_default_values" or "proxy_N") and its
    // NAT policy section; missing keys keep the defaults.
    static std::shared_ptr<AccountParams> fromConfig(const Config &config, const std::string &section);
    // Writes these parameters to the section (replacing its parameter keys, keeping any other
    // key of the section) and the NAT policy to natSection.
    void toConfig(Config &config, const std::string &section, const std::string &natSection) const;
    std::shared_ptr<AccountParams> clone() const;

    // 0 on success, -1 for a null address.
    int setIdentityAddress(const std::shared_ptr<const Address> &identity);
    std::shared_ptr<const Address> getIdentityAddress() const { return m_identity; }
    // The identity's host.
    std::string getDomain() const;
    // 0 on success; null clears.
    int setServerAddress(const std::shared_ptr<const Address> &server);
    std::shared_ptr<const Address> getServerAddress() const { return m_server; }
    // The server's transport (Udp without server).
    TransportType getTransport() const;
    void setTransport(TransportType transport);
    int setRoutesAddresses(const std::list<std::shared_ptr<Address>> &routes);
    std::list<std::shared_ptr<Address>> getRoutesAddresses() const;
    // True when the account routes through its route set; enabling sets the route to the
    // server address, disabling clears the routes.
    bool outboundProxyEnabled() const { return !m_routes.empty(); }
    void enableOutboundProxy(bool enable);

    int getExpires() const { return m_expires; }
    void setExpires(int seconds) { m_expires = seconds; }
    bool registerEnabled() const { return m_register; }
    void enableRegister(bool enable) { m_register = enable; }
    bool publishEnabled() const { return m_publish; }
    void enablePublish(bool enable) { m_publish = enable; }
    int getPublishExpires() const { return m_publishExpires; }
    void setPublishExpires(int seconds) { m_publishExpires = seconds; }
    AVPFMode getAvpfMode() const { return m_avpf; }
    void setAvpfMode(AVPFMode mode) { m_avpf = mode; }
    bool rtpBundleEnabled() const { return m_rtpBundle; }
    void enableRtpBundle(bool enable) { m_rtpBundle = enable; }
    bool cpimInBasicChatRoomEnabled() const { return m_cpim; }
    void enableCpimInBasicChatRoom(bool enable) { m_cpim = enable; }
    // Whether the account's instant messages must be end-to-end encrypted (an unencrypted room
    // is then read-only); off by default.
    bool getInstantMessagingEncryptionMandatory() const { return m_imEncryptionMandatory; }
    void setInstantMessagingEncryptionMandatory(bool mandatory) { m_imEncryptionMandatory = mandatory; }
    bool dialEscapePlusEnabled() const { return m_dialEscapePlus; }
    void enableDialEscapePlus(bool enable) { m_dialEscapePlus = enable; }
    std::string getRealm() const { return m_realm; }
    void setRealm(const std::string &realm) { m_realm = realm; }

    // A copy: edit it and give it back with setNatPolicy().
    std::shared_ptr<NatPolicy> getNatPolicy() const { return m_natPolicy ? m_natPolicy->clone() : nullptr; }
    void setNatPolicy(const std::shared_ptr<NatPolicy> &policy);

    std::string getConferenceFactoryUri() const;
    void setConferenceFactoryUri(const std::string &uri);
    std::shared_ptr<const Address> getConferenceFactoryAddress() const { return m_conferenceFactory; }
    void setConferenceFactoryAddress(const std::shared_ptr<const Address> &address);
    std::shared_ptr<const Address> getAudioVideoConferenceFactoryAddress() const { return m_avConferenceFactory; }
    void setAudioVideoConferenceFactoryAddress(const std::shared_ptr<const Address> &address);
    std::shared_ptr<const Address> getVoicemailAddress() const { return m_voicemail; }
    void setVoicemailAddress(const std::shared_ptr<const Address> &address);
    std::shared_ptr<const Address> getMwiServerAddress() const { return m_mwiServer; }
    void setMwiServerAddress(const std::shared_ptr<const Address> &address);

    std::string getVantaServerUrl() const { return m_vantaServerUrl; }
    void setVantaServerUrl(const std::string &url) { m_vantaServerUrl = url; }
    std::string getVantaAlgo() const { return m_vantaAlgo; }
    void setVantaAlgo(const std::string &algo) { m_vantaAlgo = algo; }
    std::string getCcmpServerUrl() const { return m_ccmpServerUrl; }
    void setCcmpServerUrl(const std::string &url) { m_ccmpServerUrl = url; }
    std::string getPictureUri() const { return m_pictureUri; }
    void setPictureUri(const std::string &uri) { m_pictureUri = uri; }
    std::string getInternationalPrefix() const { return m_internationalPrefix; }
    void setInternationalPrefix(const std::string &prefix) { m_internationalPrefix = prefix; }
    std::string getInternationalPrefixIsoCountryCode() const { return m_internationalPrefixIso; }
    void setInternationalPrefixIsoCountryCode(const std::string &iso) { m_internationalPrefixIso = iso; }

    // Contact header parameters ("reg-id=1;+sip.instance=...") and contact URI parameters ("ob").
    std::string getContactParameters() const { return m_contactParameters; }
    void setContactParameters(const std::string &parameters) { m_contactParameters = parameters; }
    std::string getContactUriParameters() const { return m_contactUriParameters; }
    void setContactUriParameters(const std::string &parameters) { m_contactUriParameters = parameters; }

    void addCustomParam(const std::string &key, const std::string &value) { m_customParams[key] = value; }
    std::string getCustomParam(const std::string &key) const;

private:
    AccountParams() = default;

    std::shared_ptr<Address> m_identity;
    std::shared_ptr<Address> m_server;
    std::list<std::shared_ptr<Address>> m_routes;
    int m_expires = 3600;
    bool m_register = true;
    bool m_publish = false;
    int m_publishExpires = 600;
    AVPFMode m_avpf = AVPFMode::Default;
    bool m_rtpBundle = false;
    bool m_cpim = false;
    bool m_imEncryptionMandatory = false;
    bool m_dialEscapePlus = false;
    std::string m_realm;
    std::shared_ptr<NatPolicy> m_natPolicy;
    std::shared_ptr<Address> m_conferenceFactory;
    std::shared_ptr<Address> m_avConferenceFactory;
    std::shared_ptr<Address> m_voicemail;
    std::shared_ptr<Address> m_mwiServer;
    std::string m_vantaServerUrl, m_vantaAlgo, m_ccmpServerUrl, m_pictureUri;
    std::string m_internationalPrefix, m_internationalPrefixIso;
    std::string m_contactParameters, m_contactUriParameters;
    std::map<std::string, std::string> m_customParams;
};

} // namespace tavrel
