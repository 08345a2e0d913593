// The SDK's modules (the Matroska and LDAP modules): the folders they are loaded from, and the
// loading of one from the first folder that holds it; any thread.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

namespace tavrel {

// The folder of the object that holds the SDK's code (the program, or the SDK's shared library),
// then the program's own: never the current folder or the library search path, where another
// program's file could stand in.
std::vector<std::string> moduleFolders();

// Adds to `failure` why the module at `path` was passed over.
void addModuleReason(std::string &failure, const std::string &path, const std::string &why);

// The module file at `path` opened, or null with the reason added to `failure`.
void *openModuleFile(const std::string &path, std::string &failure);

// The interface of the first module named `fileName` in `folders` whose entry point gives one
// that `accepted` takes, or null with each folder tried and why in `failure`. A module taken is
// never unloaded: a thread may still run in it at exit.
template <typename Interface>
const Interface *loadModule(const std::vector<std::string> &folders, const char *fileName, const char *entryPoint,
                            bool (*accepted)(const Interface &), const std::string &kind, std::string &failure) {
    using Entry = const Interface *(*)();
    failure.clear();
    for (const std::string &folder : folders) {
        const std::string path = folder + '/' + fileName;
        void *handle = openModuleFile(path, failure);
        if (!handle)
            continue;
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, entryPoint));
        const Interface *functions = entry ? entry() : nullptr;
        if (!functions || !accepted(*functions)) {
            addModuleReason(failure, path, "not " + kind + " module of this version");
            ::dlclose(handle);
            continue;
        }
        failure.clear();
        return functions;
    }
    if (folders.empty())
        failure = "no folder to look in";
    return nullptr;
}

} // namespace tavrel
