/*
 * Creates a configuration through the SDK's factory and sets only values of its sip section, so
 * everything else stays as the factory gave it.
 */
#include "tests/support/RealEngineConfig.h"

#include "sdk/Factory.h"

std::shared_ptr<tavrel::Config> realEngineConfig(const QString &rootCa) {
    auto config = tavrel::Factory::get()->createConfig("");
    config->setString("sip", "engine", "real");
    config->setString("sip", "bind_address", "127.0.0.1");
    config->setInt("sip", "sip_port", -1);
    config->setInt("sip", "sip_tcp_port", -1);
    config->setInt("sip", "sip_tls_port", -1);
    config->setString("sip", "root_ca", rootCa.toStdString());
    return config;
}
