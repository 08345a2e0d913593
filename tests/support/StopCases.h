// The cases of a request in flight while the core stops, as it does when the application quits.
#pragma once

#include "app/App.h"

#include <QMetaType>
#include <QtTest>

// When the request is in flight as the core stops.
enum class StopMoment {
    QueuedBehindBusySdk, // asked while the SDK thread is busy; the stop comes before it is served
    AnswerWaitingOnGui,  // served in the SDK thread; its answer waits for the GUI thread
    AfterTheStop,        // asked once the core owner's thread has ended
};
Q_DECLARE_METATYPE(StopMoment)

// The program's main: the stop cases first, then the others. Each stop case makes and ends a core
// owner of its own, which the other cases' owner (in the application's SDK thread, kept to the
// end) would stand in the way of.
template <class StopCases, class OtherCases>
int runStopCasesFirst(int argc, char *argv[]) {
    App app(argc, argv);
    StopCases stop;
    int status = QTest::qExec(&stop, argc, argv);
    OtherCases others;
    status |= QTest::qExec(&others, argc, argv);
    return status;
}
