// The Matroska module's one exported symbol: its interface table.
#include "sdk/media/matroska/ModuleParts.h"

extern "C" __attribute__((visibility("default"))) const RuruMatroskaInterface *ruru_matroska_interface(void) {
    // Filled by position, so the order must match the interface struct. Being static, the table
    // outlives the call.
    static const RuruMatroskaInterface table = {
        RURU_MATROSKA_INTERFACE_VERSION, ruru_matroska::writeOpus,   ruru_matroska::readAudio,
        ruru_matroska::openVideo,        ruru_matroska::nextPicture, ruru_matroska::seekVideo,
        ruru_matroska::closeVideo,
    };
    // Runs before the caller gets the table; repeating it changes nothing.
    ruru_matroska::quietLibraries();
    return &table;
}
