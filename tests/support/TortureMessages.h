// SIP torture messages (RFC 4475) as the engine gets them on the wire; any thread.
#pragma once

#include <QString>

#include <vector>

// "{engine}" in the text stands for the engine's address and "{peer}" for the sender's; lines
// end in LF (the wire has CRLF). expected: the engine's final answer, 0 when the message is
// dropped, -1 when either a 400 or silence is right, -2 when any answer or silence is (only that
// the engine lives on counts).
struct TortureMessage {
    const char *tag;
    QString text;
    int expected;
};

const std::vector<TortureMessage> &tortureMessages();
