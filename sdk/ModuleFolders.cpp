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
    if (::dladdr(reinterpret_cast<void *>(&moduleFolders), &info) && info.dli_fname && info.dli_fname[0] == '/')
        folders.push_back(folderOf(info.dli_fname));
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0) {
        const std::string program = folderOf(std::string(exe, size_t(length)));
        if (!program.empty() && (folders.empty() || folders.front() != program))
            folders.push_back(program);
    }
    return folders;
}

} // namespace tavrel
