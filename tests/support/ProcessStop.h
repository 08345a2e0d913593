// Ends a process a test started: it is asked to terminate and killed if it has not ended after
// ten seconds, with the processes it forked (a server's workers), so a test run leaves nothing
// running.
#pragma once

class QProcess;

void stopProcess(QProcess &process);

// Called before start(): the process gets SIGTERM when the thread that starts it ends, so a
// test program that crashes or is killed (and never reaches stopProcess) leaves no server behind.
void endWithStartingThread(QProcess &process);
