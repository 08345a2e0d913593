#include "sdk/media/MatroskaModule.h"

#include "sdk/LoggingService.h"
#include "sdk/ModuleFolders.h"
#include "sdk/SdkHooks.h"

#include <dlfcn.h>
#include <unistd.h>

namespace tavrel {

namespace {

void addReason(std::string &failure, const std::string &path, const std::string &why) {
    failure += (failure.empty() ? "" : "; ") + path + ": " + why;
}

const MatroskaModule::Found &foundOnce() {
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
    return foundOnce().functions;
}

std::string MatroskaModule::failure() {
    return foundOnce().failure;
}

std::vector<std::string> MatroskaModule::folders() {
    return moduleFolders();
}

MatroskaModule::Found MatroskaModule::loadFrom(const std::vector<std::string> &folders) {
    Found found;
    for (const std::string &folder : folders) {
        const std::string path = folder + '/' + kFileName;
        if (::access(path.c_str(), F_OK) != 0) {
            addReason(found.failure, path, "missing");
            continue;
        }
        // Never unloaded once taken: a decoding thread may still run in it at exit.
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = ::dlerror();
            addReason(found.failure, path, why ? why : "not loaded");
            continue;
        }
        const auto entry = reinterpret_cast<RuruMatroskaEntryPoint>(::dlsym(handle, RURU_MATROSKA_ENTRY_POINT));
        const RuruMatroskaInterface *functions = entry ? entry() : nullptr;
        if (!functions || functions->version != RURU_MATROSKA_INTERFACE_VERSION) {
            addReason(found.failure, path, "not a Matroska module of this version");
            ::dlclose(handle);
            continue;
        }
        found.functions = functions;
        found.failure.clear();
        return found;
    }
    if (folders.empty())
        found.failure = "no folder to look in";
    return found;
}

} // namespace tavrel
