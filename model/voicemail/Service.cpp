/*
 * Runs the voicemail-drop feature: it keeps the chosen campaign, records, imports and previews
 * messages, and plays one into a call. Commands, role reports, core events and the timer lead to
 * publish(), which builds one state map from the store, the policy and the entries and hands it to
 * the sink. request() makes an Entry that joins a call, a pinned message, a port and a session;
 * tick() then drives it and removes it once its outcome is journalled and the call is over. The
 * timer runs while a recording, a preview or an entry exists, and shutdown() is final.
 */
#include "Service.h"

#include "PcmWav.h"

#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/AudioDevice.h"
#include "sdk/CallLog.h"
#include "sdk/CallParams.h"
#include "sdk/Config.h"
#include "tool/paths/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QUuid>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Voicemail {

namespace {
constexpr int kTickMs = 250;
constexpr qint64 kMaxImportBytes = 8388608;
const QString kNotEligible = u"This call or voicemail selection is no longer eligible."_s;
const QString kCleanupFailed = u"Voicemail history cleanup failed; it will be retried."_s;
const QString kPermission = u"Voicemail permission or campaign is unavailable. Confirm your role and campaign."_s;
const QString kPreviewFailed = u"Preview could not be played."_s;
const QString kPreviewSpeaker = u"Preview could not be played. Check the speaker and try again."_s;
const QString kEndCallsToRecord = u"End all calls before recording a voicemail message."_s;
constexpr qint64 kLongestRecordingMs = 59999; // a tick past this saves the recording

// States without a case of their own read as failed. The suffix goes with any state, so a
// completed drop can still say that its logging is being retried.
QString serviceStatusText(const DropSession &session) {
    QString text;
    switch (session.state()) {
    case DropSession::State::Playing: text = u"Playing voicemail"_s; break;
    case DropSession::State::PlaybackEnded: text = u"Ending voicemail call"_s; break;
    case DropSession::State::Completed: text = u"Voicemail dropped"_s; break;
    case DropSession::State::Interrupted: text = u"Voicemail interrupted"_s; break;
    case DropSession::State::Cancelled: text = u"Voicemail outcome unknown"_s; break;
    default: text = u"Voicemail failed"_s; break;
    }
    if (session.pendingCount() > 0)
        text += u" \u2014 logging failed; retrying"_s;
    return text;
}

bool serviceCallOver(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return true;
    const auto state = call->getState();
    return state == tavrel::Call::State::Error || state == tavrel::Call::State::End ||
           state == tavrel::Call::State::Released;
}
} // namespace

// Both stores are given io before it is moved into m_io. Members are initialised in the order of
// their declaration, so m_io has to be declared after the stores, or they would get an emptied io.
Service::Service(const std::shared_ptr<tavrel::Core> &core, const QString &root, StorageIo io)
    : QObject(nullptr), m_core(core), m_store(root, io),
      m_outcomes(std::make_shared<OutcomeStore>(root + u"/outcomes"_s, io)), m_io(std::move(io)),
      m_root(QDir::cleanPath(QDir(root).absolutePath())), m_nowMs([] {
          // One monotonic clock for the whole process, started at its first reading. A value means
          // nothing alone; the code below uses differences between two readings.
          static const QElapsedTimer s_monotonic = [] {
              QElapsedTimer t;
              t.start();
              return t;
          }();
          return s_monotonic.elapsed();
      }) {
    if (!QDir(m_root).exists() && !Paths::makePrivateDirectory(m_root))
        qWarning().noquote() << u"[Voicemail] the voicemail folder cannot be created"_s;
    QFile::remove(m_root + u"/preview.wav"_s); // a preview left behind by an earlier run
    if (!m_store.recoverAll())
        m_error = m_store.error();
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    if (m_core) {
        m_coreEvents = std::make_shared<CoreEvents>(this);
        m_core->addListener(m_coreEvents);
    }
}

Service::~Service() {
    shutdown();
}

// The domain is lower-cased but the user name is not, so two spellings of a domain share a key and
// two spellings of a user do not. The 64 hex digits satisfy Policy::identifier.
QString Service::identityKey(const QString &user, const QString &domain) {
    const QByteArray text = (user + u'@' + domain.toLower()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString Service::accountKey(const std::shared_ptr<tavrel::Account> &account) {
    const auto params = account ? account->getParams() : nullptr;
    const auto address = params ? params->getIdentityAddress() : nullptr;
    if (!address)
        return {};
    return identityKey(QString::fromStdString(address->getUsername()), QString::fromStdString(address->getDomain()));
}

// Read afresh from the configuration on each call, so newly provisioned settings count at once.
// After shutdown enabled stays false, and permission checks fail.
Policy Service::policy() const {
    Policy p;
    const auto config = m_core ? m_core->getConfig() : nullptr;
    if (config) {
        if (!m_stopped)
            p.enabled = config->getBool("voicemail_drop", "enabled", false);
        p.organizationId = QString::fromStdString(config->getString("voicemail_drop", "organization_id", ""));
        // Empty parts go before trimming, so a part of blanks stays as an empty (refusing) entry.
        const QString ids = QString::fromStdString(config->getString("voicemail_drop", "campaign_ids", ""));
        // "a,,b" gives a and b, but "a, ,b" gives a, an empty entry and b, and Policy::allows then
        // refuses the whole list.
        for (const QString &part : ids.split(u',', Qt::SkipEmptyParts))
            p.campaignIds.append(part.trimmed());
        p.management = QString::fromStdString(config->getString("voicemail_drop", "management", ""));
    }
    p.role = m_role;
    // A role reported for one line gives no rights on another: when the default account changes to
    // a different one, this is false until setRole reports for that account.
    p.roleForAccount = m_available && m_core && accountKey(m_core->getDefaultAccount()) == m_lineKey;
    return p;
}

Scope Service::scope() const {
    return {m_core ? accountKey(m_core->getDefaultAccount()) : QString(), policy().organizationId, m_campaign};
}

void Service::setSink(Sink sink) {
    m_sink = std::move(sink);
    m_published.reset(); // a new receiver hears the state whatever was said before
    publish();
}

// The fields are set before recordingScopeLost() runs, because it reads them through policy(). A
// recording whose rights are gone is dropped unsaved.
void Service::setRole(const QString &lineKey, const QString &role, bool available) {
    m_lineKey = lineKey;
    m_role = role;
    m_available = available;
    if (recording() && recordingScopeLost())
        stopRecording(false);
    publish();
}

// The order of the branches matters. The campaign branch comes before the permission check,
// because without a chosen campaign the scope is invalid and the check would fail, so a first one
// could not be chosen. Then a running recording blocks everything but stop. Rights are tested
// last: select needs the right to use messages, other names the right to manage them.
void Service::command(const QString &name, const QVariant &value, int slot) {
    if (m_stopped)
        return;
    m_error.clear();
    const Scope current = scope();
    const Policy p = policy();
    if (name == u"campaign"_s) {
        // A running recording is dropped even when the new campaign is then refused.
        stopRecording(false);
        const QString id = value.toString();
        if (p.campaignIds.contains(id) && Policy::identifier(id)) {
            m_campaign = id;
            m_store.recover(scope());
        } else {
            m_error = u"Select a provisioned campaign."_s;
        }
    } else if (recording() && name != u"stop"_s) {
        m_error = u"Stop the current recording before changing messages."_s;
    } else if (!p.allows(current, name != u"select"_s)) {
        m_error = kPermission;
    } else if (name == u"record"_s) {
        startRecording(slot);
    } else if (name == u"stop"_s) {
        stopRecording(true);
    } else if (name == u"select"_s) {
        if (!m_store.select(current, p, value.toString()))
            m_error = m_store.error();
    } else if (name == u"delete"_s) {
        if (m_store.remove(current, p, value.toString()))
            m_store.recover(current); // the removed message's file goes now
        else
            m_error = m_store.error();
    } else if (name == u"import"_s) {
        const QUrl url = value.toUrl();
        // A URL that is not a local file gives an empty name and is refused by the first test. The
        // size is tested before anything is read, so an oversized file is not loaded.
        QFile file(url.isLocalFile() ? url.toLocalFile() : QString());
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxImportBytes ||
            file.size() < 44)
            m_error = u"Upload a PCM WAV of at most 60 seconds and 8 MiB."_s;
        else
            importBytes(current, p, file.read(kMaxImportBytes + 1), slot);
    } else if (name == u"importBytes"_s) {
        const QVariantMap map = value.toMap();
        const QByteArray bytes = map.value(u"wav"_s).toByteArray();
        if (bytes.size() < 44 || bytes.size() > kMaxImportBytes)
            m_error = u"The message is not a valid WAV of at most 60 seconds and 8 MiB."_s;
        else if (map.value(u"scopeKey"_s).toString() != current.key())
            m_error = u"The campaign changed. Try again."_s; // synthesised for the campaign chosen before
        else
            importBytes(current, p, bytes, slot);
    }
    // Any other name is allowed (with the right to manage) and does nothing.
    publish();
}

void Service::importBytes(const Scope &current, const Policy &p, const QByteArray &bytes, int slot) {
    if (m_store.import(current, p, bytes, slot))
        m_store.recover(current);
    else
        m_error = m_store.error();
}

QString Service::refusedRequest(const QString &message) {
    m_error = message;
    publish();
    return message;
}

// Checks everything first, then pins the message, then writes the journal, and only then builds
// the port and the session, so a refusal up to that point leaves the call as it was. scopeKey and
// selectedId must still match the current ones, which turns away a request made from an outdated
// screen. A call that still has an entry, even a finished one, is refused a second drop. Returns
// whether playback began.
bool Service::request(const std::shared_ptr<tavrel::Call> &call, const QString &callRef, const QString &scopeKey,
                      const QString &selectedId, std::function<bool()> eligible) {
    const Scope current = scope();
    const Policy p = policy();
    const auto params = call ? call->getParams() : nullptr;
    const bool sameCall = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.call == call; });
    if (m_stopped || !call || recording() || !eligible || !eligible() || !p.allows(current, false) ||
        current.key() != scopeKey || m_store.selected(current) != selectedId || !params ||
        accountKey(params->getAccount()) != current.accountKey || sameCall) {
        refusedRequest(kNotEligible);
        return false;
    }
    // The entry keeps the pin while the drop is active; removeFinishedEntries() releases it
    // afterwards.
    Store::Pin pin = m_store.pin(current, p, selectedId);
    if (!pin) {
        refusedRequest(m_store.error());
        return false;
    }
    int durationMs = 0;
    for (const Recording &r : m_store.list(current))
        if (r.id == selectedId)
            durationMs = r.durationMs;
    const auto log = call->getCallLog();
    const QString callId = log ? QString::fromStdString(log->getCallId()) : QString();
    // The token names this drop in the journal and in the port's events. Those arrive queued, so
    // they look the entry up by token instead of holding a pointer to it, and a late one finds
    // nothing.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Nothing touches the call before the journal exists.
    if (!m_outcomes->bind(token, current, selectedId, callId)) {
        refusedRequest(u"Voicemail logging is unavailable. The call was not changed."_s);
        return false;
    }
    // Shared, since the lambda lives on in the port after this function returns. It is still false
    // during session->request(), so the full check applies while the drop is starting.
    auto started = std::make_shared<bool>(false);
    auto allowed = [this, started, eligible, current] {
        if (*started) // once playing, later role or campaign changes do not stop the drop
            return true;
        return eligible() && policy().allows(current, false) && current.key() == scope().key();
    };
    auto port = std::make_shared<SdkVoicemailCallPort>(
        call, this, allowed, [this, token] { portEvent(token, true); }, [this, token] { portEvent(token, false); });
    Entry entry;
    entry.token = token;
    entry.callRef = callRef;
    entry.scope = current;
    entry.call = call;
    entry.pin = pin;
    entry.port = port;
    entry.session = std::make_unique<DropSession>(token, port, m_outcomes);
    entry.startedMs = m_nowMs();
    // Saved once for overlapping drops: a second one would otherwise save the mode set below as
    // the one to go back to.
    if (!m_mediaResourceModeSaved) {
        m_savedMediaResourceMode = m_core->getMediaResourceMode();
        m_mediaResourceModeSaved = true;
    }
    m_core->setMediaResourceMode(1);
    *started = entry.session->request(*pin, durationMs);
    if (!*started) {
        // The new entry is not in m_entries yet, so this asks whether another drop still needs the
        // mode.
        if (!anyEntryDropping()) {
            m_core->setMediaResourceMode(m_savedMediaResourceMode);
            m_mediaResourceModeSaved = false;
        }
        m_error = u"Voicemail playback could not start. Ordinary call controls remain available."_s;
    }
    // A failed start is kept too, so that its status is shown and its journal retried. Port events
    // are queued to this object, so one raised during the start is handled when the entry is
    // already in the list.
    m_entries.push_back(std::move(entry));
    followWork();
    publish();
    return *started;
}

void Service::portEvent(const QString &token, bool endOfFile) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.token == token; });
    if (it != m_entries.end()) {
        if (endOfFile)
            it->session->playbackEof(token);
        else
            it->session->callEnded(token);
    }
    publish();
}

bool Service::dropping(const std::shared_ptr<tavrel::Call> &call) const {
    if (!call)
        return false;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.call == call; });
    return it != m_entries.end() && it->session->active();
}

bool Service::anyEntryDropping() const {
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry &e) { return e.session->active(); });
}

void Service::removeOutcome(const QString &callId) {
    if (!m_outcomes->removeCall(callId)) {
        m_error = kCleanupFailed;
        publish(true);
    }
}

// Builds the whole state again each time. The call observer hears about every entry even when
// onlyChanged then holds the map back from the sink. Without the right to use messages, the
// recordings and the selection stay empty.
void Service::publish(bool onlyChanged) {
    if (!m_sink && !m_callObserver)
        return;
    const Scope current = scope();
    const Policy p = policy();
    const bool enabled = p.allows(current, false);
    const bool canManage = p.allows(current, true);
    QVariantList recordings;
    QString selected;
    if (enabled) {
        for (const Recording &r : m_store.list(current))
            recordings.append(QVariantMap{{u"slot"_s, r.slot},
                                          {u"id"_s, r.id},
                                          {u"durationMs"_s, r.durationMs},
                                          {u"label"_s, QCoreApplication::translate("Voicemail", "Message %1").arg(r.slot)}});
        if (!m_store.error().isEmpty())
            m_error = m_store.error();
        selected = m_store.selected(current);
        if (!m_store.error().isEmpty())
            m_error = m_store.error();
    }
    QVariantMap calls;
    for (const Entry &e : m_entries) {
        const bool busy = e.session->active();
        const QString status = serviceStatusText(*e.session);
        if (m_callObserver)
            m_callObserver(e.call, busy, status);
        calls.insert(e.callRef, QVariantMap{{u"busy"_s, busy},
                                            {u"loggingFailed"_s, e.session->pendingCount() > 0},
                                            {u"status"_s, status}});
    }
    if (!m_sink)
        return;
    QStringList campaigns = p.campaignIds;
    QVariantMap state{{u"enabled"_s, enabled},
                       {u"canManage"_s, canManage},
                       {u"campaigns"_s, campaigns},
                       {u"campaign"_s, m_campaign},
                       {u"scopeKey"_s, current.key()},
                       {u"recordings"_s, recordings},
                       {u"selected"_s, selected},
                       {u"canRecord"_s, canManage && m_core && m_core->getCallsNb() == 0},
                       {u"recording"_s, recording()},
                       {u"elapsedMs"_s, recording() ? m_nowMs() - m_recordingStartMs : qint64(0)},
                       {u"previewing"_s, m_previewing},
                       {u"previewError"_s, m_previewError},
                       {u"error"_s, m_error},
                       {u"calls"_s, calls}};
    // The tick (four times a second while work needs time) and the core's events say only what
    // changed, so that the screens do not evaluate their bindings for nothing. A command's
    // answer is always said, the same as before or not: its sender waits for it.
    if (onlyChanged && m_published && *m_published == state)
        return;
    // Kept before the sink runs, so that a publish made from inside the sink compares with this
    // state. While recording, elapsedMs grows between ticks, so those maps differ and are sent.
    m_published = state;
    m_sink(state);
}

// First stops what a call or lost rights forbid, then advances the drops, publishes and removes
// finished entries. Whether the timer goes on is decided last, because that depends on what is
// left.
void Service::tick() {
    if (m_stopped)
        return;
    const bool anyCall = m_core && m_core->getCallsNb() > 0;
    if (m_previewing && anyCall)
        stopPreviewForCall();
    // A call or a lost scope discards the recording, while reaching the length limit saves it.
    // With 250 ms between ticks the stop can come a little after 60 s, for example at 60100 ms
    // when the tick before was at 59850.
    if (recording()) {
        if (anyCall || recordingScopeLost())
            stopRecording(false);
        else if (m_nowMs() - m_recordingStartMs > kLongestRecordingMs)
            stopRecording(true);
    }
    for (Entry &e : m_entries) {
        e.session->advance(m_nowMs() - e.startedMs);
        e.session->retryJournal();
    }
    // The map that shows a drop done goes out before its entry goes; the one without it right
    // after, since the tick may stop now and say nothing more.
    publish(true);
    if (removeFinishedEntries())
        publish(true);
    restoreMediaResourceModeWhenIdle();
    followWork();
}

// A finished drop counts until its entry is removed, so that the tick goes on retrying the journal
// and watching for the end of the call.
bool Service::needsTime() const {
    return !m_stopped && (recording() || m_previewing || !m_entries.empty());
}

void Service::followWork() {
    if (needsTime() == m_timer.isActive())
        return; // a running tick keeps its pace
    if (needsTime())
        m_timer.start();
    else
        m_timer.stop();
}

void Service::inputsChanged() {
    if (m_stopped)
        return;
    if (recording() && recordingScopeLost())
        stopRecording(false);
    publish(true);
}

void Service::CoreEvents::onConfiguringStatus(const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState,
                                              const std::string &) {
    // The policy is provisioned: the configuration changes under the program only when
    // provisioning loads it again, whatever the outcome it reports.
    if (m_owner)
        m_owner->inputsChanged();
}

void Service::CoreEvents::onDefaultAccountChanged(const std::shared_ptr<tavrel::Core> &,
                                                  const std::shared_ptr<tavrel::Account> &) {
    if (m_owner)
        m_owner->inputsChanged();
}

void Service::CoreEvents::onAccountRemoved(const std::shared_ptr<tavrel::Core> &,
                                           const std::shared_ptr<tavrel::Account> &) {
    if (m_owner)
        m_owner->inputsChanged();
}

// The number of calls feeds canRecord, so the first call and the end of the last one can change
// the published state.
void Service::CoreEvents::onFirstCallStarted(const std::shared_ptr<tavrel::Core> &) {
    if (m_owner)
        m_owner->publish(true);
}

void Service::CoreEvents::onLastCallEnded(const std::shared_ptr<tavrel::Core> &) {
    if (m_owner)
        m_owner->publish(true);
}

// An entry that is no longer active leaves when its journal is written and its call is over. Until
// then it stays in the calls map and blocks a second drop on the same call. Returns whether any
// went, so that tick() publishes again.
bool Service::removeFinishedEntries() {
    bool removed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->session->active()) {
            ++it;
            continue;
        }
        const Scope entryScope = it->scope;
        it->pin.reset();
        m_store.recover(entryScope); // the message may have been replaced while it played
        if (it->session->pendingCount() == 0 && serviceCallOver(it->call)) {
            it = m_entries.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// The mode goes back when the last active drop has ended, even if its entry still waits for the
// journal or the call.
void Service::restoreMediaResourceModeWhenIdle() {
    if (m_mediaResourceModeSaved && !anyEntryDropping()) {
        m_core->setMediaResourceMode(m_savedMediaResourceMode);
        m_mediaResourceModeSaved = false;
    }
}

// Does at once what the next tick would do, and unlike the tick also says why the recording was
// lost.
void Service::callActivity() {
    if (m_stopped || !m_core || m_core->getCallsNb() == 0)
        return;
    if (recording()) {
        stopRecording(false);
        m_error = u"Recording cancelled because a call started. Record again after ending all calls."_s;
        publish();
    }
    if (m_previewing) {
        stopPreviewForCall();
        publish();
    }
}

// Hands the outcome store the keys of the calls still in the history and the tokens of the current
// entries. Logs without a call id cannot be matched and are skipped. Without a core there is no
// history to compare with, which counts as success.
bool Service::reconcile() {
    m_reconcileFailure.clear();
    if (!m_core)
        return true;
    // Lift the history limit so that every log is seen, then put it back.
    const int limit = m_core->getMaxCallLogs();
    m_core->setMaxCallLogs(-1);
    const auto logs = m_core->getCallLogs();
    m_core->setMaxCallLogs(limit);
    QSet<QString> inHistory;
    for (const auto &log : logs)
        if (log && !log->getCallId().empty())
            inHistory.insert(OutcomeStore::callKey(QString::fromStdString(log->getCallId())));
    QSet<QString> active;
    for (const Entry &e : m_entries)
        active.insert(e.token);
    if (!m_outcomes->reconcile(inHistory, active)) {
        m_error = kCleanupFailed;
        // Kept apart from m_error, which the next command clears.
        m_reconcileFailure = kCleanupFailed;
        publish(true);
        return false;
    }
    return true;
}

// m_stopped is set first: it makes followWork() leave the timer off, keeps stopPreview() from
// publishing and turns away later commands, previews and requests. A repeated call returns at
// once, so the destructor may follow an explicit shutdown.
void Service::shutdown() {
    if (m_stopped)
        return;
    m_stopped = true;
    m_timer.stop();
    if (m_coreEvents) {
        m_coreEvents->detach();
        m_core->removeListener(m_coreEvents);
        m_coreEvents.reset();
    }
    stopPreview();
    stopRecording(false);
    // No tick will come any more, so each journal gets one last try before the entries are
    // dropped.
    for (Entry &e : m_entries) {
        e.session->cancel();
        e.session->retryJournal();
    }
    m_entries.clear();
    if (m_mediaResourceModeSaved && m_core) {
        m_core->setMediaResourceMode(m_savedMediaResourceMode);
        m_mediaResourceModeSaved = false;
    }
    m_sink = nullptr;
    m_callObserver = nullptr;
}

// Queued, because the handler closes the player and must not do so inside the player's own
// callback.
void Service::PreviewEvents::onEofReached(const std::shared_ptr<tavrel::Player> &) {
    if (m_owner)
        QMetaObject::invokeMethod(m_owner.data(), m_onEnd, Qt::QueuedConnection);
}

// A refused request leaves a preview that is already playing alone, since the old one is stopped
// only after the checks have passed. From then on a failure has to clean up the file and the
// listener itself.
bool Service::preview(const QByteArray &wav) {
    if (m_stopped)
        return failPreview(kPreviewFailed);
    if (recording())
        return failPreview(u"Stop the current recording before playing a preview."_s);
    if (m_core && m_core->getCallsNb() > 0) // before the bytes are looked at
        return failPreview(u"End all calls before playing a preview."_s);
    if (!PcmWav::inspect(wav).ok || !m_core)
        return failPreview(kPreviewFailed);
    stopPreview();
    m_previewPath = m_root + u"/preview.wav"_s;
    const auto failed = [this] {
        QFile::remove(m_previewPath);
        m_previewPath.clear();
        m_previewEvents.reset();
        return failPreview(kPreviewSpeaker);
    };
    bool written = false;
    try {
        // An unset read or write function counts as a failure, like bytes that do not read back
        // the same.
        written = m_io.write && m_io.write(m_previewPath, wav) && m_io.read && m_io.read(m_previewPath) == wav;
    } catch (...) {
        written = false;
    }
    if (!written) {
        qWarning().noquote() << u"[Voicemail] the preview file was not written back intact"_s;
        return failed();
    }
    const auto device = m_core->getDefaultOutputAudioDevice();
    auto player = m_core->createLocalPlayer(device ? device->getId() : std::string(), std::string(), nullptr);
    if (!player) {
        qWarning().noquote() << u"[Voicemail] no player for the preview"_s;
        return failed();
    }
    m_previewEvents = std::make_shared<PreviewEvents>(this, [this] { stopPreview(); });
    // Attached before start(), so that the end of a very short clip is not missed.
    player->addListener(m_previewEvents);
    if (player->open(m_previewPath.toStdString()) != 0 || player->start() != 0) {
        qWarning().noquote() << u"[Voicemail] the preview player refused the file"_s;
        player->removeListener(m_previewEvents);
        player->close();
        return failed();
    }
    m_player = std::move(player);
    m_previewError.clear();
    m_previewing = true;
    followWork();
    publish();
    return true;
}

bool Service::failPreview(const QString &message) {
    m_previewError = message;
    publish();
    return false;
}

// Also serves as clean-up when nothing plays, so any part may already be empty. The listener is
// removed before the player closes, and the file is deleted after the player has let go of it.
// Publishes only if a preview was playing.
void Service::stopPreview() {
    if (m_player) {
        if (m_previewEvents)
            m_player->removeListener(m_previewEvents);
        m_player->close();
        m_player.reset();
    }
    m_previewEvents.reset();
    if (!m_previewPath.isEmpty()) {
        QFile::remove(m_previewPath);
        m_previewPath.clear();
    }
    const bool wasPlaying = m_previewing;
    m_previewing = false;
    followWork();
    if (wasPlaying && !m_stopped)
        publish();
}

// The message is set after stopPreview() has published, so the caller has to publish again.
void Service::stopPreviewForCall() {
    if (!m_previewing)
        return;
    stopPreview();
    m_previewError = u"Preview stopped because a call started."_s;
}

// The scope and slot are fixed here, and the finished message is saved to them. m_recordingPath is
// set before the recorder exists, so that after a failed start stopRecording(false) can delete a
// file that createRecorder has already written.
void Service::startRecording(int slot) {
    if (slot < 1 || slot > 5 || !m_core || m_core->getCallsNb() > 0) {
        m_error = kEndCallsToRecord;
        return;
    }
    m_recordingScope = scope();
    m_recordingSlot = slot;
    m_recordingPath = m_store.stagingPath(m_recordingScope);
    if (m_recordingPath)
        m_recorder = SdkVoicemailCallPort::createRecorder(m_core, *m_recordingPath);
    if (!m_recorder || m_recorder->start() != 0) {
        qWarning().noquote() << u"[Voicemail] the message recorder did not start"_s;
        stopRecording(false);
        m_error = u"Recording could not start. Check the microphone and try again."_s;
        return;
    }
    // Read after the recorder has started, so that the length limit does not count the time spent
    // opening the device.
    m_recordingStartMs = m_nowMs();
    followWork();
}

// Permission is tested first: it refuses an invalid scope, so two empty keys are not taken for a
// match.
bool Service::recordingScopeLost() const {
    return !policy().allows(m_recordingScope, true) || m_recordingScope.key() != scope().key();
}

// Closes the recorder before reading, so that the file is complete. Saving needs the rights and
// the scope to be intact even now. The temporary files are deleted in either case, also when no
// recorder was made, and publishing is left to the caller.
void Service::stopRecording(bool save) {
    if (m_recorder) {
        m_recorder->close();
        m_recorder.reset();
        if (save && !recordingScopeLost()) {
            try {
                // If one of these steps throws, the user is asked to record again and the clean-up
                // below still runs.
                const QByteArray recorded = m_io.read ? m_io.read(*m_recordingPath) : QByteArray();
                const QByteArray message = Store::recordingWav(recorded);
                if (message.isEmpty()) {
                    qWarning().noquote() << u"[Voicemail] the recording was not a usable WAV"_s;
                    m_error = u"Recording could not be saved. Try recording again."_s;
                } else if (!m_store.import(m_recordingScope, policy(), message, m_recordingSlot)) {
                    m_error = m_store.error();
                } else {
                    m_store.recover(m_recordingScope); // the replaced message's file goes now
                }
            } catch (...) {
                m_error = u"Recording could not be saved. Try recording again."_s;
            }
        }
    }
    if (m_recordingPath) {
        QFile::remove(*m_recordingPath);
        QFile::remove(*m_recordingPath + u".privacy-new"_s);
        m_recordingPath.reset();
    }
    m_recordingSlot = 0;
    followWork();
}

} // namespace Voicemail
