#include "Service.h"

#include "sdk/AccountParams.h"
#include "sdk/Address.h"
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

Service::Service(const std::shared_ptr<tavrel::Core> &core, const QString &root, StorageIo io)
    : QObject(nullptr), m_core(core), m_store(root, io),
      m_outcomes(std::make_shared<OutcomeStore>(root + u"/outcomes"_s, io)), m_io(std::move(io)),
      m_root(QDir::cleanPath(QDir(root).absolutePath())), m_nowMs([] {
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
    m_timer.start();
}

Service::~Service() {
    shutdown();
}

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

Policy Service::policy() const {
    Policy p;
    const auto config = m_core ? m_core->getConfig() : nullptr;
    if (config) {
        if (!m_stopped)
            p.enabled = config->getBool("voicemail_drop", "enabled", false);
        p.organizationId = QString::fromStdString(config->getString("voicemail_drop", "organization_id", ""));
        // Empty parts go before trimming, so a part of blanks stays as an empty (refusing) entry.
        const QString ids = QString::fromStdString(config->getString("voicemail_drop", "campaign_ids", ""));
        for (const QString &part : ids.split(u',', Qt::SkipEmptyParts))
            p.campaignIds.append(part.trimmed());
        p.management = QString::fromStdString(config->getString("voicemail_drop", "management", ""));
    }
    p.role = m_role;
    p.roleForAccount = m_available && m_core && accountKey(m_core->getDefaultAccount()) == m_lineKey;
    return p;
}

Scope Service::scope() const {
    return {m_core ? accountKey(m_core->getDefaultAccount()) : QString(), policy().organizationId, m_campaign};
}

void Service::setSink(Sink sink) {
    m_sink = std::move(sink);
    publish();
}

void Service::setRole(const QString &lineKey, const QString &role, bool available) {
    m_lineKey = lineKey;
    m_role = role;
    m_available = available;
    publish();
}

void Service::command(const QString &name, const QVariant &value, int slot) {
    if (m_stopped)
        return;
    m_error.clear();
    const Scope current = scope();
    const Policy p = policy();
    if (name == u"campaign"_s) {
        const QString id = value.toString();
        if (p.campaignIds.contains(id) && Policy::identifier(id)) {
            m_campaign = id;
            m_store.recover(scope());
        } else {
            m_error = u"Select a provisioned campaign."_s;
        }
    } else if (!p.allows(current, name != u"select"_s)) {
        m_error = kPermission;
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
    // Any other name (recording needs the recorder, not built here) is allowed and does nothing.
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

bool Service::request(const std::shared_ptr<tavrel::Call> &call, const QString &callRef, const QString &scopeKey,
                      const QString &selectedId, std::function<bool()> eligible) {
    const Scope current = scope();
    const Policy p = policy();
    const auto params = call ? call->getParams() : nullptr;
    const bool sameCall = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.call == call; });
    if (m_stopped || !call || !eligible || !eligible() || !p.allows(current, false) || current.key() != scopeKey ||
        m_store.selected(current) != selectedId || !params || accountKey(params->getAccount()) != current.accountKey ||
        sameCall) {
        refusedRequest(kNotEligible);
        return false;
    }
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
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Nothing touches the call before the journal exists.
    if (!m_outcomes->bind(token, current, selectedId, callId)) {
        refusedRequest(u"Voicemail logging is unavailable. The call was not changed."_s);
        return false;
    }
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
    if (!m_mediaResourceModeSaved) {
        m_savedMediaResourceMode = m_core->getMediaResourceMode();
        m_mediaResourceModeSaved = true;
    }
    m_core->setMediaResourceMode(1);
    *started = entry.session->request(*pin, durationMs);
    if (!*started) {
        if (!anyEntryDropping()) {
            m_core->setMediaResourceMode(m_savedMediaResourceMode);
            m_mediaResourceModeSaved = false;
        }
        m_error = u"Voicemail playback could not start. Ordinary call controls remain available."_s;
    }
    m_entries.push_back(std::move(entry));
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
    if (!m_outcomes->removeCall(callId))
        m_error = kCleanupFailed;
}

void Service::publish() {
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
    m_sink(QVariantMap{{u"enabled"_s, enabled},
                       {u"canManage"_s, canManage},
                       {u"campaigns"_s, campaigns},
                       {u"campaign"_s, m_campaign},
                       {u"scopeKey"_s, current.key()},
                       {u"recordings"_s, recordings},
                       {u"selected"_s, selected},
                       {u"canRecord"_s, canManage && m_core && m_core->getCallsNb() == 0},
                       {u"recording"_s, false},
                       {u"elapsedMs"_s, qint64(0)},
                       {u"previewing"_s, false},
                       {u"previewError"_s, QString()},
                       {u"error"_s, m_error},
                       {u"calls"_s, calls}});
}

void Service::tick() {
    if (m_stopped)
        return;
    for (Entry &e : m_entries) {
        e.session->advance(m_nowMs() - e.startedMs);
        e.session->retryJournal();
    }
    publish();
    removeFinishedEntries();
    restoreMediaResourceModeWhenIdle();
}

void Service::removeFinishedEntries() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->session->active()) {
            ++it;
            continue;
        }
        const Scope entryScope = it->scope;
        it->pin.reset();
        m_store.recover(entryScope); // the message may have been replaced while it played
        if (it->session->pendingCount() == 0 && serviceCallOver(it->call))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void Service::restoreMediaResourceModeWhenIdle() {
    if (m_mediaResourceModeSaved && !anyEntryDropping()) {
        m_core->setMediaResourceMode(m_savedMediaResourceMode);
        m_mediaResourceModeSaved = false;
    }
}

void Service::callActivity() {
    // No recording or preview runs in this service, so a call has nothing to stop.
}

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
        m_reconcileFailure = kCleanupFailed;
        return false;
    }
    return true;
}

void Service::shutdown() {
    if (m_stopped)
        return;
    m_stopped = true;
    m_timer.stop();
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

bool Service::preview(const QByteArray &) {
    return false;
}

void Service::stopPreview() {
}

QString Service::previewError() const {
    return u"Preview could not be played."_s;
}

} // namespace Voicemail
