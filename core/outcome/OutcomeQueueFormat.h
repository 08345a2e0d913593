// The pending file's JSON: one compact array of items, and the earlier {"items": [...]} form
// read for its outcomes; stateless, any thread.
#pragma once

#include "core/outcome/OutcomeQueue.h"

#include <QByteArray>
#include <QList>

namespace OutcomeQueueFormat {

struct Decoded {
    bool readable = false; // a JSON array, or the earlier form
    bool earlierForm = false;
    QList<OutcomeQueue::Item> items; // those with a call id, a body and a key
};

// [{"callId","body","key","attempts","created"}], "created" as decimal digits in a string.
QByteArray encode(const QList<OutcomeQueue::Item> &items);
// Items of the earlier form had no creation time: they get now, so that they still have their
// whole life before they expire.
Decoded decode(const QByteArray &content, qint64 now);

} // namespace OutcomeQueueFormat
