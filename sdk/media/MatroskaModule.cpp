#include "sdk/media/MatroskaModule.h"

#include "sdk/LoggingService.h"
#include "sdk/ModuleFolders.h"
#include "sdk/SdkHooks.h"

namespace tavrel {

namespace {

const MatroskaModule::Found &matroskaFoundOnce() {
    static const MatroskaModule::Found found = [] {
        SdkHooks *hooks = SdkHooks::installed();
        std::vector<std::string> folders = hooks ? hooks->matroskaModuleFolders() : std::vector<std::string>();
        if (folders.empty())
            folders = MatroskaModule::folders();
        MatroskaModule::Found result = MatroskaModule::loadFrom(folders);
        if (!result.functions)
            LoggingService::get()->write("kavodel", LogLevel::Warning,
                                         std::string("Matroska files cannot be written or read: the module ") +
                                             MatroskaModule::kFileName + " is not available (" + result.failure + ")");
        return result;
    }();
    return found;
}

} // namespace

const RuruMatroskaInterface *MatroskaModule::get() {
    return matroskaFoundOnce().functions;
}

std::string MatroskaModule::failure() {
    return matroskaFoundOnce().failure;
}

std::vector<std::string> MatroskaModule::folders() {
    return moduleFolders();
}

MatroskaModule::Found MatroskaModule::loadFrom(const std::vector<std::string> &folders) {
    Found found;
    const auto accepted = [](const RuruMatroskaInterface &f) { return f.version == RURU_MATROSKA_INTERFACE_VERSION; };
    found.functions = loadModule<RuruMatroskaInterface>(folders, kFileName, RURU_MATROSKA_ENTRY_POINT, accepted,
                                                        "a Matroska", found.failure);
    return found;
}

} // namespace tavrel
