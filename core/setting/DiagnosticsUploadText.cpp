/*
 * Builds the sentence for an Outcome: size and host after a send, otherwise a single cause put
 * into a common frame.
 */
#include "DiagnosticsUploadText.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

// A free function has no class context, so the translation context is named here.
QString tr(const char *text) {
    return QCoreApplication::translate("DiagnosticsUploadText", text);
}

} // namespace

QString DiagnosticsUploadText::message(const Outcome &o) {
    // Sizes count in thousands: 1,500 bytes read "1.5 kB" in English.
    if (o.sent)
        return tr("The redacted log (%1) went to the crash-report service at %2. Receipt is not confirmed.")
            .arg(QLocale().formattedDataSize(o.bytes, 1, QLocale::DataSizeSIFormat), o.host);
    // The first cause that applies: what the user can change comes after what the build decides.
    QString why;
    // With no host and no consent, only the missing service is told.
    if (o.host.isEmpty())
        why = tr("this build has no crash-report service");
    else if (!o.consent)
        why = tr("crash reports are switched off");
    else if (!o.reporterActive)
        why = tr("crash reporting did not start");
    else
        why = tr("the crash-report service at %1 did not take them in time").arg(o.host);
    return tr("Diagnostics were not sent: %1. Copy the logs to your desktop and email them to support.").arg(why);
}
