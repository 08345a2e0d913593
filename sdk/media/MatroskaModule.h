// Finds and loads the Matroska module on the first Matroska file written or read, so that the
// program does not load FFmpeg's libraries at every start; any thread.
#pragma once

#include "sdk/media/MatroskaModuleInterface.h"

#include <string>
#include <vector>

namespace tavrel {

class MatroskaModule {
public:
    // The module's file name, as the build lays it beside the program (beside the SDK's shared
    // library where the SDK is one).
    static constexpr const char *kFileName = "rururarezov-matroska.so";

    // The module's functions, loaded once for the process from the first of folders() that
    // holds a module of this version; null when none does (the cause is logged once, and each
    // later ask answers null at once).
    static const RuruMatroskaInterface *get();
    // Why get() answers null; empty once loaded.
    static std::string failure();

    // The SDK's module folders (moduleFolders).
    static std::vector<std::string> folders();

    struct Found {
        const RuruMatroskaInterface *functions = nullptr; // stays loaded for the process
        std::string failure; // each folder tried and why it was passed over
    };
    static Found loadFrom(const std::vector<std::string> &folders);
};

} // namespace tavrel
