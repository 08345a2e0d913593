/*
 * Controls the crash kit's life and passes scrubbed log texts to it. start first deals with stored
 * dumps, then asks the gate, which runs initKit under the lifecycle lock; only a successful start
 * sets the active flag. The logging calls test that flag without the lock and do nothing while it
 * is false. The edge host outlives a stop, so a host set earlier is tagged at the next start.
 */
#include "SentryReporter.h"

#include "SentryReporterDetail.h"
#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryScrub.h"
#include "tool/crash/kit/CrashKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QSysInfo>

#include <atomic>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFatalFlushMs = 2000;

// Serialises the kit's start, close and tag changes; the active flag lets the log paths test
// without it.
QMutex gLifecycle;
std::atomic_bool gActive{false};
QString gEdgeHost; // under gLifecycle

// The init callback of the gate; always under gLifecycle.
bool initKit(const QByteArray &dsn, void *userData) {
    const auto &options = *static_cast<const SentryReporter::Options *>(userData);
    // An unusable DSN fails before anything is made for it.
    if (options.databasePath.isEmpty() || CrashKit::endpointOf(dsn).url.isEmpty())
        return false;
    // Queued envelopes must be checked before the kit starts; if an unacceptable one cannot be
    // deleted, the kit stays off.
    if (!SentryReporterDetail::auditEnvelopes(options.databasePath))
        return false;
    CrashKit::Options kit;
    kit.dsn = dsn;
    kit.databasePath = options.databasePath;
    kit.handlerPath = options.handlerPath;
    kit.release = options.release;
    kit.environment = options.environment;
    // The kit's options take ownership of the transport that the factory returns.
    if (options.transportFactory)
        kit.transport.reset(options.transportFactory(options.transportUserData));
    if (!CrashKit::init(std::move(kit)))
        return false;
    CrashKit::setTag(u"os"_s, QSysInfo::prettyProductName());
    CrashKit::setTag(u"channel"_s, options.environment);
    // Picks up a host that setEdgeHost stored while reporting was off.
    if (!gEdgeHost.isEmpty())
        CrashKit::setTag(u"edge"_s, gEdgeHost);
    return true;
}

// Scrubs the category only: the message must arrive already scrubbed. The same holds for
// captureMessage below.
void addBreadcrumb(const QString &category, const QString &message, const QString &level) {
    CrashKit::addBreadcrumb(message, SentryScrub::scrub(category), level);
}

void captureMessage(const QString &level, const QString &category, const QString &message) {
    CrashKit::captureMessage(level, SentryScrub::scrub(category), message);
}

} // namespace

bool SentryReporterDetail::ensureStarted(const SentryReporter::Options &options) {
    QMutexLocker lock(&gLifecycle);
    // Tested again under the lock, because another thread may have finished starting since start
    // looked at the flag.
    if (gActive)
        return true;
    if (SentryGate::activate(options.dsn, options.consent, &initKit,
                             const_cast<SentryReporter::Options *>(&options)))
        gActive = true;
    return gActive;
}

bool SentryReporter::start(const Options &options) {
    if (gActive)
        return true;
    // Stored dumps are handled before the gate is asked, so without consent they are still deleted
    // although reporting never starts.
    processPendingMinidumps(options);
    if (!SentryGate::reportingEnabled(options.dsn, options.consent))
        return false;
    return SentryReporterDetail::ensureStarted(options);
}

void SentryReporter::close() {
    QMutexLocker lock(&gLifecycle);
    if (!gActive)
        return;
    // Cleared before the kit closes, so that logging calls arriving from now on return at their
    // first test.
    gActive = false;
    CrashKit::close();
}

// Stops the kit before touching its stored reports. Consent is cleared in a copy, which makes
// processPendingMinidumps delete instead of send, whatever the caller's options say.
void SentryReporter::withdraw(const Options &options) {
    close();
    Options withoutConsent = options;
    withoutConsent.consent = false;
    processPendingMinidumps(withoutConsent);
}

bool SentryReporter::isActive() {
    return gActive;
}

bool SentryReporter::flush(int milliseconds) {
    if (!gActive)
        return false;
    // A negative time counts as 0.
    return CrashKit::flush(std::max(0, milliseconds));
}

void SentryReporter::setEdgeHost(const QString &host) {
    QMutexLocker lock(&gLifecycle);
    // Stored even while inactive; an empty result means that no tag is wanted.
    gEdgeHost = SentryScrub::edgeHostTag(host);
    if (!gActive)
        return;
    if (gEdgeHost.isEmpty())
        CrashKit::removeTag(u"edge"_s);
    else
        CrashKit::setTag(u"edge"_s, gEdgeHost);
}

QString SentryReporter::edgeHost() {
    QMutexLocker lock(&gLifecycle);
    return gEdgeHost;
}

void SentryReporter::addErrorBreadcrumb(const QString &category, const QString &text) {
    if (!gActive)
        return;
    addBreadcrumb(category, SentryScrub::scrub(text), u"error"_s);
}

void SentryReporter::captureError(const QString &category, const QString &text) {
    if (!gActive)
        return;
    captureMessage(u"error"_s, category, SentryScrub::scrub(text));
}

void SentryReporter::captureFatal(const QString &category, const QString &text) {
    if (!gActive)
        return;
    // Scrubbed once and used for both the breadcrumb and the event. The breadcrumb goes first so
    // that the event can carry it.
    const QString scrubbed = SentryScrub::scrub(text);
    addBreadcrumb(category, scrubbed, u"fatal"_s);
    captureMessage(u"fatal"_s, category, scrubbed);
    CrashKit::flush(kFatalFlushMs);
}

QList<SentryReporter::Breadcrumb> SentryReporter::breadcrumbs() {
    QList<Breadcrumb> list;
    // A field missing from the kit's breadcrumb becomes an empty string.
    for (const QJsonObject &crumb : CrashKit::breadcrumbs())
        list.append({crumb.value(u"level"_s).toString(), crumb.value(u"category"_s).toString(),
                     crumb.value(u"message"_s).toString()});
    return list;
}

void SentryReporter::crashForTest() {
    std::abort();
}

SentryReporter::Options SentryReporter::applicationOptions(bool consent) {
    Options options;
    options.dsn = SentryGate::compiledDsn();
    options.consent = consent;
    options.databasePath =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(u"sentry"_s);
    options.handlerPath = QDir(QCoreApplication::applicationDirPath()).filePath(u"rururarezov-crash-handler"_s);
    options.release = QStringLiteral(RURU_VERSION);
    options.environment = u"beta"_s;
    return options;
}
