// What the SDK's libraries keep for one thread, given back by that thread; any thread.
#pragma once

namespace tavrel {

// Frees what the SDK's libraries hold for the calling thread alone (OpenSSL's random number
// generators and error queue of the thread), for a thread that used the core and is about to
// end. The library frees them itself at the thread's very end, but only while it has not been
// cleaned up: a thread whose waiter it has already let go (QThread::wait returns before the
// thread's own end) can reach its end after the process's exit cleaned the library up, and then
// they stay allocated. Called again, or followed by another use, it does no harm: a later use
// makes them anew.
void releaseThreadResources();

// Keeps the libraries' end-of-thread clean-up in force for as long as the process runs: OpenSSL
// otherwise cleans itself up as the process exits, and from then on no longer frees what it keeps
// for a thread that ends later, nor stays usable for one still using it. Threads of others can
// end then: Qt's network thread of an access manager, which the manager's destruction lets go of
// before its own end (and waits five seconds for at most). What the library keeps for the process
// goes back with the process. Effective only before anything else uses OpenSSL (its first
// initialisation decides): the first step of a program's main, or a static initialiser.
void keepThreadCleanupThroughExit();

} // namespace tavrel
