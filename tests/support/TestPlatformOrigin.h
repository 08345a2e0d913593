// Points the application object's platform clients at a simulator the test starts later, on a
// port chosen before the application object exists; test thread.
//
// Linked as an object ahead of the libraries, this file defines the platform base URL the
// application library otherwise takes from DemoPlatformOriginOff.cpp (as the demo program's
// DemoRun.cpp does); nothing of the demo runs. The simulator's certificate authority is
// not trusted by this: the test hands it to the client it proves the session with.
#pragma once

#include <QUrl>

namespace TestPlatformOrigin {
// Takes a free loopback port for the simulator; call before the application object is made.
bool reserve();
// The reserved port, 0 before reserve().
quint16 port();
// https://127.0.0.1:<port>, the platform base URL the application's clients get.
QUrl url();
} // namespace TestPlatformOrigin
