// Gives a test program a crash-report endpoint of its own: an HTTPS address on the loopback
// interface, on a port chosen before the application object exists, where the test runs its
// listener; test thread.
//
// Linked as an object ahead of the libraries, this file defines the built-in endpoint the tool
// library otherwise takes from SentryBuiltInDsn.cpp: the program's own build keeps none, and
// only the test program that links this reports to its listener.
#pragma once

#include <QString>

namespace TestCrashEndpoint {
// Takes a free loopback port for the listener, listening from now on (the connections wait
// until the listener adopts the socket); call before the application object is made.
bool reserve();
// The reserved port, 0 before reserve().
quint16 port();
// The listening socket, for the listener to adopt; -1 once taken or before reserve().
qintptr takeSocket();
// Closes the socket when no listener will take it: the port then refuses, as a service that is down.
void release();
// The endpoint the application reads as its built-in one; empty before reserve().
QString dsn();
} // namespace TestCrashEndpoint
