// The body of a message-summary notification (RFC 3842 section 5.2); any thread.
#pragma once

#include "sdk/MessageWaitingIndicationSummary.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

struct MessageSummary {
    struct Counts {
        MessageWaitingIndicationSummary::ContextClass contextClass;
        unsigned int newMessages = 0;
        unsigned int oldMessages = 0;
        unsigned int newUrgent = 0;
        unsigned int oldUrgent = 0;
    };

    bool waiting = false;
    std::string account; // Message-Account, empty when absent
    std::vector<Counts> counts;

    // Reads "Messages-Waiting: yes|no", an optional "Message-Account", then one line per
    // message context class ("Voice-Message: 2/8 (0/2)"); names compare without case, lines
    // end with CRLF or LF, a blank line ends the summary (message headers may follow).
    // Lines of unknown classes are skipped. nullopt without a valid status line or with a
    // malformed count.
    static std::optional<MessageSummary> parse(const std::string &body);
};

} // namespace tavrel
