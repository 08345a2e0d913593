// The main function of a test program that needs the application object: the keychain and the
// single-instance name live on a private session bus of the program's own, and the application
// object exists around the whole test run.
#pragma once

#include "app/App.h"
#include "tests/support/PrivateSessionBus.h"

#include <QtTest>

template <typename Test>
int runWithAppOnPrivateBus(int argc, char *argv[], bool withKeyring = true) {
    PrivateSessionBus bus;
    if (!bus.start() || (withKeyring && !bus.startKeyring()))
        return 1;
    bus.exportAddress();
    int result = 1;
    {
        App app(argc, argv);
        Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.stop();
    return result;
}
