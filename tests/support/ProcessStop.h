// Ends a process a test started: it is asked to terminate and killed if it has not ended after
// ten seconds, so a test run leaves nothing running.
#pragma once

class QProcess;

void stopProcess(QProcess &process);
