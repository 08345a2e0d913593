// The core owner's forced configuration, security policy and migration of older configurations; SDK thread.
#include "CoreModel.h"

#include "AccountWireParity.h"
#include "ContactParameters.h"
#include "CoreModelPrivate.h"
#include "SecurityPolicy.h"

#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tool/constants/Constants.h"
#include "tool/paths/Paths.h"

using namespace Qt::StringLiterals;
using namespace CoreModelPrivate;

namespace {

// The provider's own SIP service: build values of the provider.
#ifndef RURU_PROVIDER_FORMER_LOG_UPLOAD_URL
#define RURU_PROVIDER_FORMER_LOG_UPLOAD_URL "https://logs.rururarezov.example/upload"
#endif
// Compared with == in migrate(), so an account gets the provider's steps only when its domain
// matches byte for byte, case included.
const std::string kProviderSipDomain = Constants::DefaultSipDomain;
// migrate() clears the core's upload address only when it equals this text exactly; a build can
// set another value through the macro.
const std::string kFormerLogUploadUrl = RURU_PROVIDER_FORMER_LOG_UPLOAD_URL;
// 28 x 24 x 3600 = 2419200; kept as text because it is passed on as the value of a contact
// parameter.
const char kDefaultContactMessageExpireValue[] = "2419200"; // 28 days, in seconds

// Names the account in the migration's log lines. Missing parameters and a missing identity
// address give the same fixed tag, so the caller need not test for either.
QString accountTag(const std::shared_ptr<const tavrel::AccountParams> &params) {
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    return identity ? Utils::coreStringToAppString(identity->asString()) : u"no-identity"_s;
}

} // namespace

// Writes the policy into the configuration before a core exists, so that the core starts with it
// instead of being corrected afterwards. enforceSecurityPolicy() sets much of it again on the
// running core, so a rule changed here usually has to be changed there too.
void CoreModel::lockConfigBeforeCoreCreation(const std::shared_ptr<tavrel::Config> &config) {
    // Only TLS: UDP, TCP and DTLS off, TLS on a port the SDK chooses.
    config->setInt("sip", "sip_port", 0);
    config->setInt("sip", "sip_tcp_port", 0);
    config->setInt("sip", "sip_dtls_port", 0);
    config->setInt("sip", "sip_tls_port", -1);
    config->setInt("sip", "keepalive_period", 15000);
    config->setInt("sip", "session_expires_enabled", 1);
    config->setInt("sip", "session_expires_value", 1800);
    config->setInt("sip", "session_expires_min_value", 90);
    // The two entries belong together: this one picks SRTP, the next makes encryption a
    // requirement instead of a preference.
    config->setString("sip", "media_encryption", "srtp");
    config->setInt("sip", "media_encryption_mandatory", 1);
    config->setInt("rtp", "nortp_timeout", 15);
    config->setInt("sip", "verify_server_certs", 1);
    // The host name stays checked core-wide: only the pinned edge's own connection may rely
    // on its pin (EdgeTlsPinning decides per connection); no server is trusted on its chain
    // alone.
    config->setInt("sip", "verify_server_cn", 1);
    config->setString("sip", "root_ca", sdk(Paths::getEdgeCaFilePath()));
    // Passwords stay in the OS keychain, never in the configuration file.
    config->setInt("sip", "save_auth_info", 0);
    config->setInt("sip", "store_auth_info", 0);
    config->setInt("misc", "add_missing_audio_codecs", 0);
    config->setInt("misc", "add_missing_video_codecs", 0);
    config->setInt("video", "capture", 0);
    config->setInt("video", "display", 0);
    config->setInt("vanta", "enabled", 0);
    config->setString("misc", "log_collection_upload_server_url", "");
    config->setString("misc", "config-uri", "");
    config->sync();
}

// Brings the core's chat switches in line with the settings as they are at the time of the call;
// enforceSecurityPolicy() runs it as well. A setting changed later needs another call to reach the
// core this way.
void CoreModel::applyChatFeature() {
    if (!m_core)
        return;
    // While chat is off the SDK refuses every MESSAGE (603) and keeps nothing of it, but for
    // meeting invitations while meetings are on: a meeting invites and is invited without chat.
    if (chatFeatureDisabled(m_core))
        m_core->disableChat(tavrel::Reason::Declined);
    else
        m_core->enableChat();
    // Set whichever branch ran, so a call made after meetings were turned off also withdraws the
    // exception an earlier call granted.
    m_core->enableMeetingInvitationsWithoutChat(!meetingsFeatureDisabled(m_core));
}

// Applies the policy to the running core, then to each account in its list at that moment. An
// account added afterwards needs its own pass through enforceAccountPolicy().
void CoreModel::enforceSecurityPolicy() {
    if (!m_core)
        return;
    m_core->verifyServerCertificates(true);
    // Never off for the whole core: the certificate check installed by EdgeTlsPinning decides
    // per connection, and only the pinned edge's connection may rely on its pin instead.
    m_core->verifyServerCn(true);
    m_core->setRootCa(sdk(Paths::getEdgeCaFilePath()));

    m_core->setMediaEncryption(tavrel::MediaEncryption::SRTP);
    m_core->setMediaEncryptionMandatory(true);
    m_core->setNortpTimeout(15);

    // G.711 and telephone events only: PCMA first, PCMU after the first PCMA placed, telephone
    // events last; every other type disabled and kept behind, in the order met.
    std::list<std::shared_ptr<tavrel::PayloadType>> placed;
    std::list<std::shared_ptr<tavrel::PayloadType>> others;
    // Example: from opus, PCMA, telephone-event, PCMU the loop builds PCMA, then PCMA,
    // telephone-event, then PCMA, PCMU, telephone-event. Opus waits in the second list and ends up
    // last, disabled.
    for (const auto &type : m_core->getAudioPayloadTypes()) {
        // Compared in upper case, so a type the SDK names pcma or telephone-event is recognised as
        // well.
        const QString mime = Utils::coreStringToAppString(type->getMimeType()).toUpper();
        const bool allowed = mime == u"PCMA"_s || mime == u"PCMU"_s || mime == u"TELEPHONE-EVENT"_s;
        type->enable(allowed);
        if (mime == u"PCMA"_s) {
            placed.push_front(type);
        } else if (mime == u"PCMU"_s) {
            auto firstPcma = std::find_if(placed.begin(), placed.end(), [](const auto &t) {
                return Utils::coreStringToAppString(t->getMimeType()).toUpper() == u"PCMA"_s;
            });
            // With no PCMA placed yet the PCMU goes to the end; a PCMA met later still lands
            // before it through push_front.
            if (firstPcma == placed.end())
                placed.push_back(type);
            else
                placed.insert(std::next(firstPcma), type);
        } else if (mime == u"TELEPHONE-EVENT"_s) {
            placed.push_back(type);
        } else {
            others.push_back(type);
        }
    }
    // Moves the entries and leaves the second list empty. Disabled types stay in the list handed
    // to the core, so no type the core reported is lost from it.
    placed.splice(placed.end(), others);
    m_core->setAudioPayloadTypes(placed);

    m_core->enableVideoCapture(false);
    m_core->enableVideoDisplay(false);
    applyChatFeature();
    m_core->enableFriendListSubscription(false);
    m_core->setLogCollectionUploadServerUrl("");

    auto transports = m_core->getTransports();
    transports->setUdpPort(0);
    transports->setTcpPort(0);
    transports->setDtlsPort(0);
    // Only a TLS port of 0 is replaced: 0 becomes -1, while a fixed port such as 5061 or an
    // existing -1 is kept.
    if (transports->getTlsPort() == 0)
        transports->setTlsPort(-1);
    m_core->setTransports(transports);

    for (const auto &account : m_core->getAccountList())
        enforceAccountPolicy(account);
}

// Corrects one account in two passes, first NAT and then transport, each on a clone of the
// parameters that is handed back with setParams(). An account that already complies gets no
// setParams() call, so repeated runs leave it alone.
void CoreModel::enforceAccountPolicy(const std::shared_ptr<tavrel::Account> &account) {
    auto params = account->getParams();
    if (!params)
        return;
    const auto nat = params->getNatPolicy();
    // An account without a NAT policy stays without one; only a policy that still allows some
    // traversal is rewritten.
    if (nat && !securitypolicy::natTraversalIsOff(nat)) {
        auto clone = params->clone();
        auto policy = clone->getNatPolicy();
        if (!policy)
            policy = m_core->createNatPolicy();
        securitypolicy::disableNatTraversal(policy);
        clone->setNatPolicy(policy);
        account->setParams(clone);
        // Read again so that the transport pass clones the corrected parameters; a clone of the
        // earlier ones would bring the old NAT policy back.
        params = account->getParams();
    }
    const auto server = params->getServerAddress();
    const auto routes = params->getRoutesAddresses();
    // With neither a server nor a route there is no address whose transport could need changing.
    if (!server && routes.empty())
        return;
    // One address off TLS is enough: a TLS server with one UDP route makes this false, and below
    // the server is kept while the route is replaced by a TLS clone. Null routes do not count
    // against the account.
    bool compliant = !server || server->getTransport() == tavrel::TransportType::Tls;
    for (const auto &route : routes) {
        if (route && route->getTransport() != tavrel::TransportType::Tls)
            compliant = false;
    }
    if (compliant)
        return;
    auto clone = params->clone();
    if (server && server->getTransport() != tavrel::TransportType::Tls) {
        auto tls = server->clone();
        tls->setTransport(tavrel::TransportType::Tls);
        clone->setServerAddress(tls);
    } else {
        // Either already TLS or null, when the account has routes alone; both are handed back
        // unchanged.
        clone->setServerAddress(server);
    }
    clone->setRoutesAddresses(securitypolicy::tlsAddresses(routes));
    account->setParams(clone);
}

// Brings an older configuration up to RcVersionCurrent in one run. The version the file started
// with gates the steps, so they add up: a file at version 5 skips the steps for 1 to 5 and runs
// the later ones, while a file without the key counts as 0 and starts from the first. Needs m_core
// to be set.
void CoreModel::migrate() {
    auto config = m_core->getConfig();
    const int version = config->getInt(SettingsModel::UiSection, Constants::RcVersionName, 0);
    if (version == RcVersionCurrent)
        return;
    // A file from a newer application is left as it is, version number included, so that
    // application still finds its own number in it.
    if (version > RcVersionCurrent) {
        qWarning().noquote() << log().arg(u"RC file version (%1) is more recent than app rc file version (%2)!!!"_s
                                              .arg(version)
                                              .arg(RcVersionCurrent));
        return;
    }
    qInfo().noquote() << log().arg(u"Migrate from old rc file (%1 to %2)."_s.arg(version).arg(RcVersionCurrent));

    const QString domain = QString::fromStdString(kProviderSipDomain);
    const QString conferenceUri = u"sip:conference-factory@"_s + domain;
    const QString videoConferenceUri = u"sip:videoconference-factory@"_s + domain;
    const QString defaultRoute = u"sip:"_s + domain + u";transport=tls"_s;

    for (const auto &account : m_core->getAccountList()) {
        const auto original = account->getParams();
        if (!original)
            continue;
        // The steps for this account work on this clone; the account receives them together
        // through setParams() at the end of the loop body.
        auto params = original->clone();
        const QString tag = accountTag(original);
        const auto step = [this, &tag](const QString &text) {
            qInfo().noquote() << log().arg(u"Migrating "_s + tag + u" "_s + text);
        };
        // The steps in this block carry values for the provider's service, and accounts of other
        // domains skip them. The steps after the block are for accounts of every domain.
        if (original->getDomain() == kProviderSipDomain) {
            if (version < 1) {
                params->setContactParameters(ContactParameters::add(params->getContactParameters(), "message-expires",
                                                                    kDefaultContactMessageExpireValue));
                params->setExpires(600);
                step(u"for version 1. contact parameters = message-expires="_s +
                     QString::fromLatin1(kDefaultContactMessageExpireValue) + u", expires ="_s + u"600"_s);
            }
            if (version < 2) {
                // A factory address that is already set is kept; only a missing one gets the
                // provider's. The version 5 step follows the same rule.
                if (params->getConferenceFactoryUri().empty()) {
                    params->setConferenceFactoryAddress(ToolModel::interpretUrl(conferenceUri));
                    step(u"for version 2. Conference factory URI"_s + u"= "_s + conferenceUri);
                } else {
                    step(u"for version 2. Conference factory URI"_s + u"unchanged"_s);
                }
            }
            if (version < 3) {
                params->enableCpimInBasicChatRoom(true);
                step(u"for version 3. Enable Cpim in basic chat rooms"_s);
            }
            if (version < 4) {
                params->enableRtpBundle(true);
                step(u"for version 4. Enable RTP bundle mode"_s);
            }
            if (version < 5) {
                if (!params->getAudioVideoConferenceFactoryAddress()) {
                    params->setAudioVideoConferenceFactoryAddress(ToolModel::interpretUrl(videoConferenceUri));
                    step(u"for version 5. Video conference factory URI"_s + u"= "_s + videoConferenceUri);
                } else {
                    step(u"for version 5. Video conference factory URI"_s + u"unchanged"_s);
                }
            }
            if (version < 6) {
                params->setPublishExpires(120);
                step(u"for version 6. publish expires ="_s + u"120"_s);
            }
            if (version < 7) {
                if (params->getRoutesAddresses().empty()) {
                    auto route = ToolModel::interpretUrl(defaultRoute);
                    // The default route already says transport=tls, so the helper clones it only
                    // if the parsed address reports another transport.
                    params->setRoutesAddresses(securitypolicy::tlsAddresses({route}));
                    step(u"for version 7. Setting route to: "_s + defaultRoute);
                }
                // A value of the core, not of the account, tested inside the account loop: it is
                // reached only through an account of the provider's domain.
                if (m_core->getLogCollectionUploadServerUrl() == kFormerLogUploadUrl) {
                    m_core->setLogCollectionUploadServerUrl("");
                    step(u"for version 7. Log collection upload disabled."_s);
                }
            }
        }
        // Comes after the provider's steps, so whatever it sets replaces their values: the expiry
        // of 600 from version 1 and the RTP bundle from version 4 give way to those named in the
        // log line.
        if (accountwireparity::apply(params, version, tavrel::AVPFMode::Disabled))
            step(u"for version 10. SIP wire defaults: reg-id=1, ob, expires 300, AVPF off, RTP bundle off"_s);
        if (version < 7) {
            params->setVantaAlgo("c25519");
            step(u"for version 7. vanta algo = c25519"_s);
        }
        // Has no version test of its own: every account migrated here ends up with a policy,
        // created if need be, that has traversal off. enforceAccountPolicy() by contrast leaves a
        // missing policy missing.
        auto nat = params->getNatPolicy();
        if (!nat)
            nat = m_core->createNatPolicy();
        securitypolicy::disableNatTraversal(nat);
        params->setNatPolicy(nat);
        step(u"for version 10. NAT policy: no STUN/ICE/TURN/UPnP"_s);
        account->setParams(params);
    }

    if (version < 7) {
        // Only missing entries are filled in, so a choice already stored survives. The direction
        // below is overwritten in any case.
        if (!config->hasEntry("video", "automatically_accept"))
            config->setInt("video", "automatically_accept", 1);
        if (!config->hasEntry("video", "automatically_initiate"))
            config->setInt("video", "automatically_initiate", 0);
        config->setInt("video", "automatically_accept_direction", int(tavrel::MediaDirection::RecvOnly));
        qInfo().noquote() << log().arg(u"Migrating) Video Policy for version 7."_s);
    }
    if (version < 9) {
        config->setInt("video", "automatically_accept_direction", int(tavrel::MediaDirection::RecvOnly));
        // Carries the stored choices over to the core's own policy. The defaults repeat the values
        // written for version 7, for a file at 7 or 8 that lacks an entry.
        auto policy = m_core->getVideoActivationPolicy()->clone();
        policy->setAutomaticallyAccept(config->getBool("video", "automatically_accept", true));
        policy->setAutomaticallyInitiate(config->getBool("video", "automatically_initiate", false));
        policy->setAutomaticallyAcceptDirection(tavrel::MediaDirection::RecvOnly);
        m_core->setVideoActivationPolicy(policy);
        qInfo().noquote() << log().arg(u"Migrating Video Policy for version 9. automatically_accept_direction = 2"_s);
    }
    // Stamped after the steps, not before: if the run stops earlier, the old number remains and
    // the next start repeats them.
    config->setInt(SettingsModel::UiSection, Constants::RcVersionName, RcVersionCurrent);
    // Written at once: a crash before the orderly stop must not run the steps a second time.
    config->sync();
}
