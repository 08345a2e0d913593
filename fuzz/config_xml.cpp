// Provisioning XML from the network: any document loads or is refused with a reason, and what
// it stored is written and loaded back unchanged.
#include "fuzz/FuzzCheck.h"
#include "sdk/Config.h"

using tavrel::Config;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto config = Config::createFromString({});
    FUZZ_CHECK(config, "an empty configuration loads");
    config->loadFromXmlString(fuzz::bytesOf(data, size));
    const std::string written = config->dump();
    const auto again = Config::createFromString(written);
    FUZZ_CHECK(again, "written configuration loads");
    for (const auto &section : config->getSectionsNamesList())
        for (const auto &key : config->getKeysNamesList(section))
            FUZZ_CHECK(again->getString(section, key, "\x01missing") == config->getString(section, key, {}),
                       "a provisioned value loads back from the written file");
    FUZZ_CHECK(again->dump() == written, "writing is stable");
    return 0;
}
