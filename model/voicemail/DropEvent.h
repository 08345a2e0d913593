// The steps of a voicemail drop as journalled; the numbers are stored in journal files and fixed.
#pragma once

namespace Voicemail {

enum class DropEvent : int {
    Requested = 0,
    Started = 1,
    PlaybackFinished = 2,
    HangupRequested = 3,
    CallEnded = 4,
    Completed = 5,
    Failed = 6,
    Interrupted = 7,
    Cancelled = 8,
};

} // namespace Voicemail
