// Writes one meeting as the iCalendar file "conference.ics" for the desktop's calendar, and
// opens it; SDK thread (display names are looked up there), no state.
#pragma once

#include "sdk/conference/IcalendarWriter.h"

#include <QString>

class ConferenceCalendarExport {
public:
    // What the meeting held when the export was asked for; the display names are filled in the
    // SDK thread.
    using Snapshot = tavrel::IcalendarWriter::Meeting;

    enum class Result { Written, NoValidTimes, WriteFailed };

    // Replaces the file at path atomically, readable by its owner only; nothing is written
    // without a valid start and end.
    static Result write(const Snapshot &meeting, const QString &path);
    // "conference.ics" in the application's local data folder.
    static QString defaultPath();
    // Writes to the default path and, only when that succeeded, hands the file to the desktop.
    static Result exportAndOpen(const Snapshot &meeting);
};
