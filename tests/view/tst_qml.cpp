// The runner of every QML test file (-input FILE); GUI thread.
#include "QmlTestSetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(tavrel_qml, QmlTestSetup)
