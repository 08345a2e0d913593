// The main function of a test program over the application object on the run's session bus and
// keyring: its files in home and XDG folders of its own, and the application object around the
// whole test run. A program that needs a bus of its own takes AppOnPrivateBus.h.
#pragma once

#include "app/App.h"
#include "tests/support/ProgramFolders.h"

#include <QtTest>

template <typename Test>
int runWithApp(int argc, char *argv[]) {
    ProgramFolders folders;
    if (!folders.make())
        return 1;
    App app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
