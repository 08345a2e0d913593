// A shared object under the Matroska module's name that is not a module of this version: with
// OTHER_VERSION its entry point answers a table of another version, without it there is none.
#include "sdk/media/MatroskaModuleInterface.h"

#ifdef OTHER_VERSION
extern "C" __attribute__((visibility("default"))) const RuruMatroskaInterface *ruru_matroska_interface(void) {
    static const RuruMatroskaInterface table = {RURU_MATROSKA_INTERFACE_VERSION + 1, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr};
    return &table;
}
#else
extern "C" __attribute__((visibility("default"))) int ruru_matroska_stand_in(void) {
    return 0;
}
#endif
