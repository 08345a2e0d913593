#include "sdk/Factory.h"

#include "sdk/SdkHooks.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/SimulatedEngine.h"
#include "sdk/engine/libre/LibreEngine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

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
        engine = LibreEngine::create(options);
        if (!engine) {
            LoggingService::get()->write(Engine::kLogDomain, LogLevel::Error,
                                         "The SIP engine failed to start: no network for this core");
            auto offline = std::make_shared<SimulatedNetwork>();
            offline->setReachable(false);
            engine = std::make_unique<SimulatedEngine>(offline);
        }
    } else if (name != "simulated") {
        LoggingService::get()->write(Engine::kLogDomain, LogLevel::Warning,
                                     "Unknown SIP engine \"" + name + "\": the simulated one is used");
    }
    auto core = Core::create(config, std::move(engine));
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
    return DialPlan::getAll();
}

std::string Factory::getSoundResourcesDir() const {
    return m_topResourcesDir + "/sounds/tavrel";
}

std::shared_ptr<ConferenceInfo>
Factory::createConferenceInfoFromIcalendarContent(const std::shared_ptr<const Content> &content) {
    if (!content || !content->isIcalendar())
        return nullptr;
    // Unfolded lines (RFC 5545 3.1: a line starting with a blank continues the one before).
    std::vector<std::string> lines;
    std::string text = content->getUtf8Text();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    auto info = ConferenceInfo::create();
    bool inEvent = false, sawEvent = false, cancelled = false;
    int sequence = 0;
    std::string url, location;
    for (const std::string &line : lines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // The name without its parameters (";LANGUAGE=en" and the like), upper case.
        std::string name = line.substr(0, std::min(colon, line.find(';')));
        for (char &c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::string value = line.substr(colon + 1);
        if (name == "BEGIN" && value == "VEVENT") {
            inEvent = sawEvent = true;
        } else if (name == "END" && value == "VEVENT") {
            inEvent = false;
        } else if (name == "METHOD" && value == "CANCEL") {
            cancelled = true;
        } else if (inEvent && name == "STATUS" && value == "CANCELLED") {
            cancelled = true;
        } else if (inEvent && name == "SEQUENCE") {
            sequence = std::atoi(value.c_str());
        } else if (inEvent && name == "SUMMARY") {
            info->setSubject(value);
        } else if (inEvent && name == "URL") {
            url = value;
        } else if (inEvent && name == "LOCATION") {
            location = value;
        }
    }
    if (!sawEvent)
        return nullptr;
    if (auto address = Address::parse(url.empty() ? location : url))
        info->setUri(address);
    info->setState(cancelled ? ConferenceInfo::State::Cancelled
                   : sequence > 0 ? ConferenceInfo::State::Updated
                                  : ConferenceInfo::State::New);
    return info;
}

std::shared_ptr<Content> Factory::createContentFromFile(const std::string &path) {
    return path.empty() ? nullptr : std::make_shared<Content>(path);
}

} // namespace tavrel
