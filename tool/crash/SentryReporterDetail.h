// What the reporter's files share: the start of the kit and the audit of queued envelopes.
#pragma once

#include "SentryReporter.h"

namespace SentryReporterDetail {

// Starts the kit when the gate allows it, under the lifecycle lock; true when it runs.
bool ensureStarted(const SentryReporter::Options &options);

// Deletes every queued envelope that could carry unfiltered data; false when one of them could
// not be deleted.
bool auditEnvelopes(const QString &databasePath);

// Whether the envelope may stay: its items well formed, no event with an exception or debug
// images, every minidump already filtered.
bool envelopeAcceptable(const QByteArray &envelope);

} // namespace SentryReporterDetail
