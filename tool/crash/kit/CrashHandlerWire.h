// What a crashing process and its crash handler program say to each other over the socket the
// process started the handler with (the handler's descriptor 3); plain data, both ends.
#pragma once

#include "CrashDumpLayout.h"

#include <cstdint>

namespace CrashHandlerWire {

// The handler's descriptor of its end of the socket.
constexpr int HandlerFd = 3;

constexpr uint32_t Magic = 0x52434831; // "RCH1"

// Sent by the crashing thread from its signal handler; the registers are those at the fault,
// which the handler cannot read from a thread that now runs the signal handler.
struct Crash {
    uint32_t magic;
    uint32_t pid;
    CrashDumpLayout::Exception exception;
    CrashDumpLayout::Registers registers;
};

// One byte each way besides the crash.
constexpr char Ready = 'R';   // the handler runs and waits
constexpr char Written = 'W'; // the dump and its .meta are in the database
constexpr char Refused = 'X'; // the handler could not read the process (ptrace refused): the process writes it

// The first line of a dump's .meta file: which writer made the dump.
constexpr char HandlerMeta[] = "writer=handler\n";
constexpr char InProcessMeta[] = "writer=in-process\n";

} // namespace CrashHandlerWire
