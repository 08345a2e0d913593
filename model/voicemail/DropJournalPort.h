// Where a drop session journals its events; SDK thread.
#pragma once

#include "DropEvent.h"

#include <QString>

namespace Voicemail {

class DropJournalPort {
public:
    virtual ~DropJournalPort() = default;
    // True when the event is durably journalled for the token (or already was, or is no longer
    // wanted); false when it must be offered again. Safe to repeat for a journalled event.
    virtual bool append(const QString &token, DropEvent event) = 0;
};

} // namespace Voicemail
