/*
 * Takes an update from check to installer launch as a state machine on the Qt event loop. A timer
 * or the user starts runCheck, whose reply goes to onManifest; a newer package is downloaded, and
 * decideInstall then refuses it, offers it, holds it for a call or starts a countdown. Each launch
 * goes through launchInstall, which hashes the file again and records the attempt first, so that
 * the next run's constructor can tell a failed install from a finished one. m_checkGeneration ties
 * asynchronous replies to the latest check, and m_persisted mirrors the state file.
 */
#include "UpdateCore.h"

#include "UpdateInstallGuard.h"
#include "UpdateManifest.h"
#include "UpdatePlatform.h"
#include "UpdateSigningKey.h"
#include "UpdateTrust.h"
#include "UpdateVersion.h"
#include "tool/DateStamp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QPointer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// The steps build on each other: the channel and the failed attempt come from the loaded state,
// and the starting state depends on both the options and that attempt.
UpdateCore::UpdateCore(Options options, IUpdateFetcher *fetcher, IUpdateInstaller *installer,
                       IUpdateStateStore *store, IClock *clock, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_fetcher(fetcher), m_installer(installer), m_store(store),
      m_clock(clock) {
    // 1. Timers.
    m_firstCheckTimer.setSingleShot(true);
    m_tonightTimer.setSingleShot(true);
    // Calls runCheck directly and not onTick, so the first check of a run does not wait for the
    // stored check interval.
    connect(&m_firstCheckTimer, &QTimer::timeout, this, [this] { runCheck(Trigger::Automatic); });
    connect(&m_tickTimer, &QTimer::timeout, this, &UpdateCore::onTick);
    connect(&m_countdownTimer, &QTimer::timeout, this, &UpdateCore::onCountdownStep);
    connect(&m_tonightTimer, &QTimer::timeout, this, &UpdateCore::checkTonightDeadline);

    // 2. What the last runs left.
    m_persisted = m_store->load();
    // A stored minimum that does not parse is dropped, in memory only until the next save. Left in
    // place, it could make newCallsBlocked block calls whatever version runs.
    if (!m_persisted.minimumVersion.isEmpty() && !UpdateVersion::parse(m_persisted.minimumVersion).ok)
        m_persisted.minimumVersion.clear();
    // 3. Channel.
    m_channel = UpdateManifest::isKnownChannel(m_persisted.channel)
                    ? m_persisted.channel
                    : UpdatePlatform::defaultChannel(m_options.currentVersion, m_options.buildChannel);
    // 4. An attempt that did not arrive is explained; one that did is forgotten.
    if (!m_persisted.attemptedVersion.isEmpty()) {
        // An attempted version still newer than the running one never arrived: attempted 1.3.0
        // while running 1.2.0 is a failure, while running 1.3.0 it is a success. A failure stays
        // in the state file, so later starts remember it too.
        if (UpdateVersion::isNewer(m_persisted.attemptedVersion, m_options.currentVersion)) {
            m_failedVersion = m_persisted.attemptedVersion;
            m_failedText = describeFailedAttempt(m_store->lastInstallResult());
        } else {
            m_persisted.attemptedVersion.clear();
            m_persisted.attemptedAtUtc = QDateTime();
            m_store->save(m_persisted);
            // The empty argument equals no path, so every downloaded installer is removed.
            clearStaleInstallers(QString());
        }
    }
    // 5. Whether this run may check.
    if (m_options.disabled) {
        m_updatesDisabled = true;
        setState(Disabled, tr("Automatic updates are turned off for this run."));
    } else if (UpdateSigningKey::isPlaceholder()) {
        m_updatesDisabled = true;
        setState(Disabled, tr("Automatic updates are not configured in this build."));
    } else if (m_options.platform.isEmpty()) {
        m_updatesDisabled = true;
        setState(Disabled, tr("Automatic updates are not available on this platform yet."));
    } else if (!m_failedVersion.isEmpty()) {
        // m_updatesDisabled stays false here: checks go on, and a version after the failed one can
        // still be offered.
        setState(Error, failedVersionText());
    }
}

UpdateCore::~UpdateCore() {
    // No fetcher callback may reach a controller being destroyed.
    if (m_fetcher) {
        m_fetcher->cancel();
        m_fetcher.reset();
    }
}

void UpdateCore::start() {
    if (m_started)
        return;
    m_started = true;
    if (m_updatesDisabled)
        return;
    // The first check and the tick are separate timers. With the defaults the tick comes every 15
    // minutes, but onTick lets a check through only when 21600 seconds, six hours, have passed
    // since the last one.
    m_firstCheckTimer.start(m_options.firstCheckDelayMs);
    m_tickTimer.start(m_options.tickMs);
}

QString UpdateCore::failedVersionText() const {
    return tr("Version %1 did not install (%2). It will not be retried automatically.")
        .arg(m_failedVersion, m_failedText);
}

// infoChanged is sent even when the state stays the same, because the text, canInstall and
// installsAfterCall can change without it. Set the fields they read before calling this.
void UpdateCore::setState(State state, const QString &text) {
    const State old = m_state;
    m_state = state;
    m_statusText = text;
    if (old != state)
        emit stateChanged();
    emit infoChanged();
}

bool UpdateCore::newCallsBlocked() const {
    if (m_persisted.minimumVersion.isEmpty())
        return false;
    // Only an older running version is blocked: with a minimum of 1.4.0, 1.3.9 is blocked and
    // 1.4.0 is not.
    const std::optional<int> c = UpdateVersion::compare(m_options.currentVersion, m_persisted.minimumVersion);
    return !c.has_value() || *c == -1;
}

QString UpdateCore::manifestUrl() const {
    return m_options.baseUrl + u'/' + m_channel + u"/latest.json"_s;
}

QString UpdateCore::lastCheck() const {
    if (!m_persisted.lastCheckUtc.isValid())
        return {};
    return DateStamp::dayAndTime(m_persisted.lastCheckUtc);
}

// Error counts as installable because a failed check or a refused version can end there with the
// downloaded file still in place.
bool UpdateCore::canInstall() const {
    return m_installer->canAutoInstall() && !m_readyInstallerPath.isEmpty() &&
           (m_state == ReadyToInstall || m_state == WaitingForCall || m_state == Error);
}

bool UpdateCore::installsAfterCall() const {
    return m_state == WaitingForCall && callEndInstalls();
}

// Follows decideInstall with the call taken as over: the guard, then the installer's need for
// approval, then consent or a critical offer. Change the two together, or the text shown while
// waiting will promise something else than what happens.
bool UpdateCore::callEndInstalls() const {
    // What the call's end decides (setCallActive), asked without a call.
    const bool consent = m_consented || m_tonightDue;
    const bool failedBefore = !m_failedVersion.isEmpty() && m_failedVersion == m_availableVersion;
    if (UpdateInstallGuard::decide(false, m_installer->canAutoInstall(), failedBefore, consent) !=
        UpdateInstallGuard::Decision::Install)
        return false;
    if (!consent && m_installer->needsUserConsent())
        return false;
    return consent || m_critical;
}

// The property is declared CONSTANT, so the installer's answer has to stay the same for the whole
// run.
bool UpdateCore::needsAdmin() const {
    return m_installer->needsUserConsent();
}

void UpdateCore::checkNow() {
    if (!m_updatesDisabled)
        runCheck(Trigger::Manual);
}

void UpdateCore::runCheck(Trigger trigger) {
    if (m_updatesDisabled || m_state == Installing)
        return;
    // An automatic check gives way to a running check, a download or a countdown. A manual one
    // goes on and replaces them.
    if (trigger == Trigger::Automatic && (m_state == Checking || m_state == Downloading || m_countdown >= 0))
        return;
    stopCountdown();
    m_fetcher->cancel();
    // A callback of the replaced request may still arrive. One that carries 4 when the counter
    // stands at 5 is dropped by onManifest or by the download callbacks.
    const int generation = ++m_checkGeneration;
    // Stored before the reply is known, so a failed check uses up the interval too and is not
    // repeated at every tick.
    m_persisted.lastCheckUtc = m_clock->nowUtc();
    m_store->save(m_persisted);
    setState(Checking, tr("Checking for updates…"));
    // The callback may outlive this object; the guarded pointer turns null when the object is
    // destroyed.
    const QPointer<UpdateCore> self = this;
    m_fetcher->fetchManifest(QUrl(manifestUrl()), [self, generation](bool ok, const QByteArray &body, const QString &error) {
        if (self)
            self->onManifest(generation, ok, body, error);
    });
}

// Nothing in the envelope is used before verify accepts it, and nothing is offered before a new
// sequence or minimum is on disk.
void UpdateCore::onManifest(int generation, bool ok, const QByteArray &envelope, const QString &error) {
    if (generation != m_checkGeneration)
        return;
    if (!ok) {
        // The earlier offer and its ready file are kept, so canInstall and a scheduled tonight
        // still work from Error.
        setState(Error, tr("Could not check for updates: %1").arg(error));
        return;
    }
    UpdateTrust::Freshness freshness;
    freshness.now = m_clock->nowUtc();
    // Each channel has its own highest accepted sequence; a channel not seen before starts from 0.
    const qint64 accepted = m_persisted.highestSequence.value(m_channel, 0);
    freshness.acceptedSequence = accepted;
    const UpdateTrust::Verified verified =
        UpdateTrust::verify(envelope, m_channel, freshness, m_options.platform == u"macos-universal"_s);
    if (!verified.ok) {
        setState(Error, tr("The update information was rejected: %1").arg(verified.error));
        return;
    }
    const UpdateManifestDoc &manifest = verified.manifest;

    // The minimum never goes down; a manifest without one leaves it alone.
    UpdateState next = m_persisted;
    next.highestSequence.insert(m_channel, manifest.sequence);
    // A stored 1.4.0 stays when the manifest says 1.3.0 and rises when it says 1.5.0.
    if (!manifest.minimumVersion.isEmpty() &&
        (m_persisted.minimumVersion.isEmpty() ||
         UpdateVersion::isNewer(manifest.minimumVersion, m_persisted.minimumVersion)))
        next.minimumVersion = manifest.minimumVersion;
    const bool minimumChanged = next.minimumVersion != m_persisted.minimumVersion;
    if (minimumChanged || manifest.sequence > accepted) {
        // The copy is saved first and replaces m_persisted only on success, so memory and disk
        // agree. Otherwise this run would enforce a minimum or sequence that the next one has
        // forgotten.
        if (!m_store->save(next)) {
            resetOffer();
            setState(Error, tr("The update information could not be saved, so it was not used. Check that the "
                               "update folder is writable."));
            return;
        }
        m_persisted = next;
        if (minimumChanged)
            emit callPolicyChanged();
    }

    const auto entry = manifest.platforms.constFind(m_options.platform);
    if (entry == manifest.platforms.cend()) {
        resetOffer();
        setState(UpToDate, tr("No update for this platform on the %1 channel.").arg(m_channel));
        return;
    }
    const UpdatePackage package = entry.value();
    // An equal or older version is not an offer, so moving to a channel that lags behind does not
    // downgrade the program.
    if (!UpdateVersion::isNewer(package.version, m_options.currentVersion)) {
        resetOffer();
        setState(UpToDate, tr("RururarEzov is up to date."));
        return;
    }
    // Finding the same package again keeps the ready file and the choice of tonight. Another
    // digest or version voids both, since they belonged to a different file.
    if (package.sha256 != m_expectedSha256 || package.version != m_availableVersion) {
        m_readyInstallerPath.clear();
        clearTonight();
    }
    m_availableVersion = package.version;
    m_releaseNotes = manifest.notes;
    m_downloadUrl = package.url.toString();
    m_expectedSha256 = package.sha256;
    m_expectedSize = package.size;
    m_critical = manifest.critical;
    emit infoChanged();

    if (!m_installer->canAutoInstall()) {
        setState(NotifyOnly, tr("Version %1 is available.").arg(m_availableVersion));
        return;
    }
    // Goes by the manifest's flag and not by a file, so an unsigned Windows package is announced
    // without being downloaded.
    if (UpdateManifest::isWindowsPlatform(m_options.platform) && !package.authenticodeSigned) {
        setState(NotifyOnly,
                 tr("Version %1 is available. This build is not code-signed, so it is not installed automatically.")
                     .arg(m_availableVersion));
        return;
    }
    const QString path = installerPathFor(m_expectedSha256);
    // A file from an earlier check or run is reused only when its whole digest matches; its name
    // holds just the first 16 digits.
    if (QFileInfo::exists(path) && verifyFileHash(path, m_expectedSha256)) {
        m_readyInstallerPath = path;
        // The state is still Checking here, and checkTonightDeadline does nothing in that state.
        // decideInstall has to move it on first.
        decideInstall(false, false);
        checkTonightDeadline();
        return;
    }
    m_readyInstallerPath.clear();
    clearStaleInstallers(QString());
    m_progress = 0.0;
    emit progressChanged();
    setState(Downloading, tr("Downloading version %1…").arg(m_availableVersion));
    const QPointer<UpdateCore> self = this;
    m_fetcher->download(
        package.url, path, m_expectedSha256, m_expectedSize,
        [self, generation](qint64 received, qint64 expected) {
            // An unknown total would mean dividing by zero or a negative share, so progress then
            // stays as it was. With a known one, 5 of 20 bytes gives 0.25.
            if (!self || generation != self->m_checkGeneration || expected <= 0)
                return;
            self->m_progress = double(received) / double(expected);
            emit self->progressChanged();
        },
        [self, generation, path](bool ok, const QString &error) {
            // A superseded download must not touch even its file: a later check may be writing to
            // the same path.
            if (!self || generation != self->m_checkGeneration)
                return;
            if (ok) {
                self->m_readyInstallerPath = path;
                self->m_progress = 1.0;
                emit self->progressChanged();
                self->decideInstall(false, false);
                self->checkTonightDeadline();
                return;
            }
            QFile::remove(path);
            self->setState(Error, tr("The update download failed: %1").arg(error));
        });
}

void UpdateCore::onTick() {
    if (m_updatesDisabled || !m_started || m_state == Checking || m_state == Downloading || m_state == Installing)
        return;
    // The tonight timer fires once. If it comes slightly early, checkTonightDeadline turns it away
    // and a later tick catches the deadline here. When this call starts a countdown or an install,
    // runCheck below refuses the automatic check.
    checkTonightDeadline();
    const QDateTime now = m_clock->nowUtc();
    // A postponed offer stops automatic checks by the tick; once the wait is over, the file
    // already downloaded is offered again.
    if (m_state == Deferred) {
        if (m_postponedAtUtc.isValid()) {
            const qint64 age = m_postponedAtUtc.secsTo(now);
            // With the default interval an age of 3600 still waits and 21600 offers again. A
            // negative age means the clock was set back, and it ends the wait so that the offer is
            // not held for an unknown time.
            if (age >= 0 && age < m_options.checkIntervalSecs)
                return;
        }
        if (!m_availableVersion.isEmpty() && !m_readyInstallerPath.isEmpty()) {
            m_postponedAtUtc = QDateTime();
            decideInstall(false, false);
        }
        return;
    }
    // With no valid last check, or one that lies in the future, the check runs at once.
    if (m_persisted.lastCheckUtc.isValid()) {
        const qint64 age = m_persisted.lastCheckUtc.secsTo(now);
        if (age >= 0 && age < m_options.checkIntervalSecs)
            return;
    }
    runCheck(Trigger::Automatic);
}

void UpdateCore::setChannel(const QString &channel) {
    if (!UpdateManifest::isKnownChannel(channel) || channel == m_channel)
        return;
    // The choice is stored even when updates are disabled. The old channel's offer is dropped
    // below, because its version and digest came from another manifest.
    m_channel = channel;
    m_persisted.channel = channel;
    m_store->save(m_persisted);
    emit channelChanged();
    stopCountdown();
    m_fetcher->cancel();
    // Raised here as well as in runCheck, which does not run before start; a late reply would
    // otherwise be taken for the new channel's.
    ++m_checkGeneration;
    resetOffer();
    if (m_updatesDisabled)
        return;
    if (!(m_state == Error && !m_failedVersion.isEmpty()))
        setState(Idle, QString());
    if (m_started)
        runCheck(Trigger::Manual);
}

// Install decision, countdown and tonight.

void UpdateCore::decideInstall(bool consent, bool immediate) {
    // Only the failed version itself is held back: after 1.3.0 failed, an offered 1.3.1 counts as
    // new.
    const bool failedBefore = !m_failedVersion.isEmpty() && m_failedVersion == m_availableVersion;
    // The guard's refusal comes first, then the installer's need for approval, then the call, and
    // last the countdown or launch. consent says that the user asked for the install; immediate
    // skips the countdown.
    const UpdateInstallGuard::Decision decision =
        UpdateInstallGuard::decide(m_callActive, m_installer->canAutoInstall(), failedBefore, consent);
    if (decision == UpdateInstallGuard::Decision::DoNotInstall) {
        stopCountdown();
        if (m_installer->canAutoInstall())
            setState(Error, tr("Version %1 did not install (%2). It will not be retried automatically.")
                                .arg(m_availableVersion, m_failedText));
        else
            setState(NotifyOnly, tr("Version %1 is available.").arg(m_availableVersion));
        return;
    }
    // Without consent, an installer that needs approval gets no further than ReadyToInstall, even
    // for a critical version. This stands before the call check, so such an offer does not wait
    // for the call's end either.
    if (!consent && m_installer->needsUserConsent()) {
        stopCountdown();
        clearTonight();
        m_consented = false;
        setState(ReadyToInstall,
                 tr("Version %1 is ready. Installing it needs administrator approval.").arg(m_availableVersion));
        return;
    }
    if (decision == UpdateInstallGuard::Decision::WaitForCall) {
        stopCountdown();
        // Set before the text is chosen, because callEndInstalls reads it, and read again by
        // setCallActive when the call ends.
        m_consented = consent;
        // Unasked, the call's end only offers the version: the text promises no install.
        setState(WaitingForCall, callEndInstalls()
                                     ? tr("Version %1 is ready. It will install after the call.").arg(m_availableVersion)
                                     : tr("Version %1 is ready. You can install it after the call.").arg(m_availableVersion));
        return;
    }
    if (immediate) {
        launchInstall();
    } else if (consent) {
        // Remembered during the countdown: if a call interrupts it, the end of that call still
        // counts as asked for.
        m_consented = true;
        startCountdown();
    } else if (m_critical || m_tonightDue) {
        // Nobody asked this time. After an interrupting call, setCallActive decides again from
        // m_critical or m_tonightDue.
        m_consented = false;
        startCountdown();
    } else {
        stopCountdown();
        setState(ReadyToInstall, tr("Version %1 is ready.").arg(m_availableVersion));
    }
}

void UpdateCore::startCountdown() {
    // A length of zero or less means no countdown at all, and the install starts at once.
    if (m_options.countdownSeconds <= 0) {
        launchInstall();
        return;
    }
    // A value of 0 or more marks a running countdown and -1 none; runCheck and setCallActive rely
    // on that. With the defaults, 30 steps of 1000 ms give the user 30 seconds.
    m_countdown = m_options.countdownSeconds;
    emit countdownChanged();
    setState(ReadyToInstall, tr("Version %1 is ready. RururarEzov will restart to install it.").arg(m_availableVersion));
    m_countdownTimer.start(m_options.countdownStepMs);
}

void UpdateCore::onCountdownStep() {
    if (m_countdown < 0)
        return;
    --m_countdown;
    emit countdownChanged();
    if (m_countdown > 0)
        return;
    // The last step goes from 1 to 0 and announces it, then the stop sets -1, so no countdown is
    // pending while the installer is launched.
    stopCountdown();
    launchInstall();
}

void UpdateCore::stopCountdown() {
    m_countdownTimer.stop();
    // Signals only a real change, so callers may stop a countdown without asking whether one runs.
    if (m_countdown != -1) {
        m_countdown = -1;
        emit countdownChanged();
    }
}

// The call itself is the consent, but it is not carried over: without a ready file this only
// starts a check, and its download ends in decideInstall without consent.
void UpdateCore::installNow() {
    if (m_updatesDisabled || m_state == Installing)
        return;
    if (!m_readyInstallerPath.isEmpty() && m_installer->canAutoInstall()) {
        stopCountdown();
        decideInstall(true, false);
        return;
    }
    runCheck(Trigger::Manual);
}

// Like installNow but without the countdown. If a call holds it back, the wish to skip the
// countdown is lost, and setCallActive starts a normal one after the call.
void UpdateCore::restartNow() {
    if (m_updatesDisabled || m_state == Installing)
        return;
    if (!m_readyInstallerPath.isEmpty() && m_installer->canAutoInstall()) {
        stopCountdown();
        decideInstall(true, true);
        return;
    }
    runCheck(Trigger::Manual);
}

// Takes back consent and tonight but keeps the downloaded file, so onTick can offer it again after
// checkIntervalSecs. Postponing again restarts the wait.
void UpdateCore::postpone() {
    if (m_state != ReadyToInstall && m_state != Deferred)
        return;
    stopCountdown();
    m_tonightTimer.stop();
    m_tonightScheduled = false;
    m_tonightDue = false;
    m_consented = false;
    m_postponedAtUtc = m_clock->nowUtc();
    emit tonightScheduledChanged();
    setState(Deferred, tr("Version %1 will be offered again at the next check.").arg(m_availableVersion));
}

void UpdateCore::scheduleTonight() {
    if (m_state != ReadyToInstall && m_state != WaitingForCall)
        return;
    stopCountdown();
    const QTimeZone zone = m_clock->timeZone();
    // The hour is the user's local one. At 21:30 the deadline is half an hour away; at 00:30 it is
    // 22:00 of the same new day; at 22:15 it has already passed and the install is decided now.
    const QDateTime now = m_clock->nowUtc().toTimeZone(zone);
    // In a daylight-saving gap Qt moves the time by the gap, that is with the offset before it.
    const QDateTime deadline(now.date(), QTime(22, 0), zone);
    if (now >= deadline) {
        m_consented = true;
        m_tonightScheduled = false;
        // Stands in for the schedule that has run out and, during a call, carries the wish over to
        // its end.
        m_tonightDue = true;
        emit tonightScheduledChanged();
        if (m_callActive)
            setState(WaitingForCall, tr("Version %1 will install after your call.").arg(m_availableVersion));
        else
            decideInstall(false, false);
        return;
    }
    m_tonightDeadline = deadline;
    m_tonightScheduled = true;
    m_tonightDue = false;
    emit tonightScheduledChanged();
    const qint64 ms = m_clock->nowUtc().msecsTo(deadline.toUTC());
    // The upper bound is one day in milliseconds, which fits the timer's int. The clock was read a
    // second time, so the rest may have reached zero; without a timer, onTick still finds the
    // deadline.
    if (ms >= 1 && ms <= 86400000)
        m_tonightTimer.start(int(ms));
    // This also leaves WaitingForCall, so a call that ends before 22:00 does not start the
    // install.
    setState(ReadyToInstall, tr("Version %1 will install tonight after 22:00.").arg(m_availableVersion));
}

void UpdateCore::checkTonightDeadline() {
    if (!m_tonightScheduled || !m_tonightDeadline.isValid() || m_readyInstallerPath.isEmpty())
        return;
    // Error is allowed because a failed check keeps the ready file. Checking and Downloading are
    // not, since the offer may be about to change.
    if (m_state != ReadyToInstall && m_state != WaitingForCall && m_state != Error)
        return;
    const QDateTime now = m_clock->nowUtc().toTimeZone(m_clock->timeZone());
    if (now < m_tonightDeadline)
        return;
    m_tonightTimer.stop();
    m_tonightScheduled = false;
    // Has to be set before decideInstall, which is called without consent and starts the countdown
    // on account of this flag. The cleared schedule keeps the deadline from firing twice.
    m_tonightDue = true;
    m_tonightDeadline = QDateTime();
    m_consented = true;
    emit tonightScheduledChanged();
    if (m_callActive)
        setState(WaitingForCall, tr("Version %1 will install after your call.").arg(m_availableVersion));
    else
        decideInstall(false, false);
}

void UpdateCore::clearTonight() {
    const bool wasScheduled = m_tonightScheduled;
    m_tonightTimer.stop();
    m_tonightScheduled = false;
    m_tonightDue = false;
    m_tonightDeadline = QDateTime();
    if (wasScheduled)
        emit tonightScheduledChanged();
}

void UpdateCore::setCallActive(bool active) {
    // m_callActive starts as true, so the tracker's first false counts as the end of a call and
    // releases an offer that came before it.
    if (m_callActive == active)
        return;
    m_callActive = active;
    if (active) {
        // A countdown must not run out during a call, so it turns into waiting; m_consented keeps
        // whether the user had asked.
        if (m_countdown >= 0) {
            stopCountdown();
            setState(WaitingForCall, tr("Version %1 is ready. It will install after the call.").arg(m_availableVersion));
        }
        return;
    }
    // Comes first because the hour may have passed during the call. If this starts the countdown,
    // the state is no longer WaitingForCall and the block below is skipped.
    checkTonightDeadline();
    if (m_state == WaitingForCall) {
        // Read before it is cleared, so one consent serves one decision; decideInstall sets it
        // again if the install goes on.
        const bool consent = m_consented || m_tonightDue;
        m_consented = false;
        decideInstall(consent, false);
    }
}

void UpdateCore::launchInstall() {
    if (m_callActive) {
        setState(WaitingForCall, tr("Version %1 is ready. It will install after the call.").arg(m_availableVersion));
        return;
    }
    // Consent and tonight are spent on this attempt, so a failure further down does not start
    // another one by itself.
    clearTonight();
    m_consented = false;
    // The file may have lain on disk for hours since it was downloaded, so its digest is checked
    // again right before use.
    if (m_readyInstallerPath.isEmpty() || !verifyFileHash(m_readyInstallerPath, m_expectedSha256)) {
        if (!m_readyInstallerPath.isEmpty())
            QFile::remove(m_readyInstallerPath);
        m_readyInstallerPath.clear();
        setState(Error, tr("The downloaded update failed verification and was deleted."));
        return;
    }
    m_persisted.attemptedVersion = m_availableVersion;
    m_persisted.attemptedAtUtc = m_clock->nowUtc();
    // No launch without a record: if the install then failed, the next run would not know and
    // could try the same version again and again.
    if (!m_store->save(m_persisted)) {
        m_persisted.attemptedVersion.clear();
        setState(Error, tr("Cannot record the update attempt, so the update was not installed."));
        return;
    }
    // Set before the launch, as Installing keeps checks, ticks and further install requests out.
    setState(Installing, tr("Installing version %1. RururarEzov will restart.").arg(m_availableVersion));
    QString error;
    // Success means only that the installer was started. The attempt stays on record, and the next
    // run's constructor judges whether it arrived.
    if (m_installer->launch(m_readyInstallerPath, m_availableVersion, m_expectedSha256, &error)) {
        emit quitRequested();
        return;
    }
    // Nothing was started, so the record is taken back; the next start would otherwise report this
    // version as a failed install.
    m_persisted.attemptedVersion.clear();
    m_persisted.attemptedAtUtc = QDateTime();
    m_store->save(m_persisted);
    setState(Error, tr("Could not start the installer: %1").arg(error));
}

// Leaves the state to the caller and keeps the failed version, which has to outlast the offer to
// stop its automatic retry.
void UpdateCore::resetOffer() {
    m_availableVersion.clear();
    m_releaseNotes.clear();
    m_downloadUrl.clear();
    m_expectedSha256.clear();
    m_readyInstallerPath.clear();
    m_expectedSize = 0;
    m_progress = 0.0;
    m_tonightTimer.stop();
    m_consented = false;
    m_critical = false;
    m_tonightScheduled = false;
    m_tonightDue = false;
    m_tonightDeadline = QDateTime();
    emit progressChanged();
    emit tonightScheduledChanged();
    emit infoChanged();
}

QString UpdateCore::installerPathFor(const QByteArray &sha256Hex) const {
    // The digest in the name gives different packages different files: one that begins with
    // 0123456789abcdef becomes the prefix, those 16 digits and the suffix.
    const QString suffix = m_options.platform == u"macos-universal"_s ? u".dmg"_s : u".exe"_s;
    const QString name = QString::fromLatin1(InstallerPrefix) + QString::fromLatin1(sha256Hex.left(16)) + suffix;
    return QDir(m_options.updateDir).filePath(name);
}

void UpdateCore::clearStaleInstallers(const QString &keep) {
    // QDir takes an empty path as the working directory, and files there must not be deleted.
    if (m_options.updateDir.isEmpty())
        return;
    const QDir directory(m_options.updateDir);
    const QStringList names = directory.entryList({QString::fromLatin1(InstallerPrefix) + u'*'},
                                                  QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        const QString path = directory.filePath(name);
        if (path != keep)
            QFile::remove(path);
    }
}

bool UpdateCore::verifyFileHash(const QString &path, const QByteArray &expectedSha256) const {
    // Without an expected digest nothing can match, so a missing value fails instead of passing.
    if (expectedSha256.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    // toHex gives lower-case digits, so the expected text is lowered before comparing.
    return hash.result().toHex() == expectedSha256.toLower();
}

// Failed-install report.

QString UpdateCore::describeFailedAttempt(const QJsonObject &result) const {
    const QString unknown = tr("the update did not complete and no installer result was recorded");
    const QString atText = result.value(u"at"_s).toString();
    QDateTime at = QDateTime::fromString(atText, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(atText, Qt::ISODate);
    if (at.isValid())
        at = at.toUTC();
    // A record counts only for the attempted version and from the attempt's time on. With an
    // attempt at 10:00, a record of 09:50 comes from an earlier try and would explain the wrong
    // failure. This reads m_persisted, so the state must be loaded first.
    if (result.value(u"version"_s).toString() != m_persisted.attemptedVersion || !at.isValid() ||
        (m_persisted.attemptedAtUtc.isValid() && at < m_persisted.attemptedAtUtc))
        return unknown;

    const QString phase = result.value(u"phase"_s).toString();
    // The phase tells how far the helper got before it stopped; only done goes on to the exit
    // codes and the outcome.
    if (phase == u"waiting"_s)
        return tr("the install helper stopped while waiting for RururarEzov to close, so the installer did not run");
    if (phase == u"started"_s)
        return tr("the installer may have run, but no installer result was recorded");
    if (phase == u"verifying"_s)
        return tr("the install helper stopped while checking the downloaded installer, so the installer did not run");
    if (phase != u"done"_s)
        return unknown;

    QStringList codes;
    const QJsonArray attempts = result.value(u"attempts"_s).toArray();
    for (const QJsonValue &attempt : attempts) {
        const QJsonValue code = attempt.toObject().value(u"exitCode"_s);
        // A missing or non-numeric code keeps its place as a question mark, so the list still
        // shows how many attempts there were.
        if (!code.isDouble()) {
            codes << u"?"_s;
            continue;
        }
        const double value = code.toDouble();
        // JSON numbers are doubles, and casting one outside the int range is undefined in C++, so
        // the range is tested before the cast.
        const bool whole = std::isfinite(value) && value == std::trunc(value) &&
                           value >= double(std::numeric_limits<int>::min()) &&
                           value <= double(std::numeric_limits<int>::max());
        codes << QString::number(whole ? int(value) : 0);
    }

    const QString outcome = result.value(u"outcome"_s).toString();
    QString text;
    if (outcome == u"not-installed"_s)
        text = tr("the installer made no changes; another RururarEzov window may have been open");
    else if (outcome == u"partial-install"_s)
        text = tr("the installer failed after removing the old version; its window was opened to finish the install");
    else if (outcome == u"installer-changed"_s)
        text = tr("the downloaded installer changed on disk before it ran, so it was not run");
    else if (outcome == u"signature-invalid"_s)
        text = tr("the installer's code signature is not from the expected publisher, so it was not run");
    else if (outcome == u"elevation-declined"_s)
        text = tr("administrator approval was declined");
    else if (outcome == u"app-still-running"_s)
        text = tr("RururarEzov did not close in time, so the installer did not run");
    else if (outcome == u"installer-not-started"_s)
        text = tr("the installer could not be started");
    else if (outcome == u"installer-timeout"_s)
        text = tr("the installer did not finish in time and may still be running; its copy was kept, so let it "
                  "finish before installing again");
    else if (outcome == u"recovery-timeout"_s)
        text = tr("the installer window opened to finish the install was not closed in time; its copy was kept, so "
                  "finish or close it before installing again");
    else if (outcome == u"installed"_s)
        text = tr("the installer reported success, but this build still reports an older version");
    else
        text = tr("installer result: %1").arg(outcome.isEmpty() ? u"unknown"_s : outcome);
    // Codes 5 and an unreadable one are added as "5, ?" after the outcome. The note follows as the
    // record gives it, untranslated.
    if (!codes.isEmpty())
        text += u"; "_s + tr("installer exit codes: %1").arg(codes.join(u", "_s));
    const QString note = result.value(u"note"_s).toString();
    if (!note.isEmpty())
        text += u"; "_s + note;
    return text;
}
