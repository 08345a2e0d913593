// The ordinary program's platform origin: the built-in one. A file of its own, apart from the
// other demo steps of DemoRunOff.cpp: the demo program (DemoRun.cpp) and the tests that aim the
// clients at a simulator (tests/support/TestPlatformOrigin.cpp) each define this function ahead of
// the libraries. A static library's member is taken whole for any name still missing, so an
// object that replaces a member must define all of its names: here there is only the one.
#include "DemoRun.h"

namespace DemoRun {

QUrl platformBaseUrl(const QUrl &fallback) {
    return fallback;
}

} // namespace DemoRun
