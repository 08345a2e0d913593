/*
 * Makes the SDK's objects for the program, mostly by passing the arguments on to each type's own
 * create or parse function. The real work is in making a core: the engine is chosen and started
 * first, then handed to the core, and installed hooks see the core before the caller does. Folders
 * and the default engine are state of the single instance, so the default engine must be set
 * before the cores that rely on it are made.
 */
#include "sdk/Factory.h"

#include "sdk/SdkHooks.h"
#include "sdk/conference/IcalendarInvitation.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/SimulatedEngine.h"
#include "sdk/engine/libre/LibreEngine.h"


namespace tavrel {

std::shared_ptr<Factory> Factory::get() {
    static std::shared_ptr<Factory> instance(new Factory());
    return instance;
}

std::shared_ptr<Config> Factory::createConfig(const std::string &path) {
    return Config::create(path, "");
}

std::shared_ptr<Config> Factory::createConfigWithFactory(const std::string &path, const std::string &factoryPath) {
    return Config::create(path, factoryPath);
}

std::shared_ptr<Config> Factory::createConfigFromString(const std::string &text) {
    return Config::createFromString(text);
}

std::shared_ptr<Core> Factory::createCoreWithConfig(const std::shared_ptr<Config> &config, void *) {
    std::unique_ptr<Engine> engine;
    // The configuration's own key wins over the factory's default.
    const std::string name = config ? config->getString("sip", "engine", m_defaultEngine) : m_defaultEngine;
    if (name == "real") {
        LibreEngine::Options options;
        options.bindAddress = config->getString("sip", "bind_address", "");
        options.udpPort = config->getInt("sip", "sip_port", 5060);
        options.tcpPort = config->getInt("sip", "sip_tcp_port", 5060);
        options.tlsPort = config->getInt("sip", "sip_tls_port", 5061);
        options.caFile = config->getString("sip", "root_ca", "");
        options.verifyCertificates = config->getBool("sip", "verify_server_certs", true);
        options.verifyHostName = config->getBool("sip", "verify_server_cn", true);
        // The options are read once here, so later changes to these keys do not alter the options
        // this engine was given.
        engine = LibreEngine::create(options);
        if (!engine) {
            LoggingService::get()->write(Engine::kLogDomain, LogLevel::Error,
                                         "The SIP engine failed to start: no network for this core");
            // The caller still gets a core when the real engine fails: it runs on a simulated
            // network marked unreachable before the engine is built on it.
            auto offline = std::make_shared<SimulatedNetwork>();
            offline->setReachable(false);
            engine = std::make_unique<SimulatedEngine>(offline);
        }
    } else if (name != "simulated") {
        LoggingService::get()->write(Engine::kLogDomain, LogLevel::Warning,
                                     "Unknown SIP engine \"" + name + "\": the simulated one is used");
    }
    auto core = Core::create(config, std::move(engine));
    // Hooks are told only when some are installed and a core was really made.
    if (auto *hooks = SdkHooks::installed(); hooks && core)
        hooks->coreMade(core);
    return core;
}

std::shared_ptr<Address> Factory::createAddress(const std::string &text) {
    return Address::parse(text);
}

std::shared_ptr<AuthInfo> Factory::createAuthInfo(const std::string &username, const std::string &userid,
                                                  const std::string &password, const std::string &ha1,
                                                  const std::string &realm, const std::string &domain) {
    return AuthInfo::create(username, userid, password, ha1, realm, domain);
}

std::shared_ptr<BearerToken> Factory::createBearerToken(const std::string &token, int64_t expirationTime) {
    return BearerToken::create(token, expirationTime);
}

std::list<std::shared_ptr<DialPlan>> Factory::getDialPlans() const {
    // The list is copied, but its plans are the shared ones of the table.
    return DialPlan::getAll();
}

std::string Factory::getSoundResourcesDir() const {
    return m_topResourcesDir + "/sounds/tavrel";
}

std::shared_ptr<ConferenceInfo>
Factory::createConferenceInfoFromIcalendarContent(const std::shared_ptr<const Content> &content) {
    // Checked before reading, so null and other kinds of content never reach the calendar reader.
    if (!content || !content->isIcalendar())
        return nullptr;
    return IcalendarInvitation::read(content->getUtf8Text()).info;
}

std::shared_ptr<Content> Factory::createContentFromFile(const std::string &path) {
    return path.empty() ? nullptr : std::make_shared<Content>(path);
}

} // namespace tavrel
