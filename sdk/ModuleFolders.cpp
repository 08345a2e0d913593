/*
 * Finds the folders a module may be loaded from and opens a candidate file, gathering the reasons
 * for each failure in one string. The folder of the SDK's own code comes first and the program's
 * second, so the list holds two entries at most.
 */
#include "sdk/ModuleFolders.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace tavrel {

namespace {
std::string folderOf(const std::string &file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}
} // namespace

std::vector<std::string> moduleFolders() {
    std::vector<std::string> folders;
    Dl_info info{};
    // dladdr can report a relative name, which would depend on the current folder, so only an
    // absolute one is taken.
    if (::dladdr(reinterpret_cast<void *>(&moduleFolders), &info) && info.dli_fname && info.dli_fname[0] == '/')
        folders.push_back(folderOf(info.dli_fname));
    char exe[PATH_MAX];
    // readlink writes no terminating zero; the string is built from the returned length instead.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0) {
        const std::string program = folderOf(std::string(exe, size_t(length)));
        // When the SDK is linked into the program both folders are the same, and one entry is
        // enough.
        if (!program.empty() && (folders.empty() || folders.front() != program))
            folders.push_back(program);
    }
    return folders;
}

void addModuleReason(std::string &failure, const std::string &path, const std::string &why) {
    failure += (failure.empty() ? "" : "; ") + path + ": " + why;
}

void *openModuleFile(const std::string &path, std::string &failure) {
    if (::access(path.c_str(), F_OK) != 0) {
        addModuleReason(failure, path, "missing");
        return nullptr;
    }
    void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = ::dlerror();
        addModuleReason(failure, path, why ? why : "not loaded");
    }
    return handle;
}

} // namespace tavrel
