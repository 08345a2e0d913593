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

} // namespace tavrel
