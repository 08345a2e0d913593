// The numbers of a log line the free-number rule leaves alone: timestamps, protocol counters and
// SDP fields; pure, any thread.
#pragma once

#include "tool/privacy/LineProbe.h"

#include <QPair>
#include <QString>
#include <QVarLengthArray>

namespace Redaction {

using Span = QPair<qint64, qint64>;
// A line holds few such numbers: their spans are kept without an allocation.
using SpanList = QVarLengthArray<Span, 8>;

// Where such numbers stand in a text whose probe is given: in the order of the shapes, then of
// the matches; not sorted or merged.
SpanList protectedNumberSpans(const QString &text, const LineProbe &probe);
// Some of those spans, read without the scan the others need: an SDP origin line's session and
// a candidate line's priority in an ASCII text, the numbers most SIP lines keep. What they hold
// is kept whatever the other shapes say.
SpanList sdpProtectedNumberSpans(const QString &text, const LineProbe &probe);

} // namespace Redaction
