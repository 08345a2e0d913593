// The ordinary program's demo steps: none. The application library carries these; the demo
// program links DemoRun.cpp ahead of the libraries, which defines the same functions, so this
// file is never taken there (see tool/demo/DemoSimulatorOff.cpp). The platform origin, which the
// tests replace as well, is DemoPlatformOriginOff.cpp's: a test defines none of the names here.
#include "DemoRun.h"

namespace DemoRun {

void prepare() {}

void startInspectorIfAsked(QObject *) {}

void adjustUpdater(UpdateCore::Options &, std::unique_ptr<IUpdateInstaller> &) {}

} // namespace DemoRun

void DemoSignIn::startIfAsked(QQmlEngine *, QQuickWindow *, QObject *) {}

void DemoCommands::startIfAsked(QObject *) {}

void DemoIncomingCalls::start(App *) {}
