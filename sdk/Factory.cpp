#include "sdk/Factory.h"

#include "sdk/TestControl.h"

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
    auto core = Core::create(config);
    if (core && m_failNextCoreStart) {
        m_failNextCoreStart = false;
        TestControl::forceStartFailure(core, true);
    }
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

std::list<std::shared_ptr<DialPlan>> Factory::getDialPlans() const {
    return DialPlan::getAll();
}

std::string Factory::getSoundResourcesDir() const {
    return m_topResourcesDir + "/sounds/tavrel";
}

} // namespace tavrel
