/*
 * Follows one call at a time over HTTP and publishes its cues and state through signals.
 * startCall() drops everything from the previous call and checks the session; a successful check
 * starts the poll timer and the first fetches. Requests pass through request(), which adds the
 * token, discards replies from an earlier generation and turns a 401 into a sign-out. A new token
 * restarts the current call, so replies obtained with the old one are not mixed in. Script, state
 * and changes work just against a loopback host, while cues are polled from any allowed one.
 */
#include "AgentModeClient.h"

#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformUrl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {
namespace AgentEndpoints {
const QString me = u"/api/me"_s;
const QString cues = u"/api/coaching/agent/cues"_s;
const QString presence = u"/api/coaching/presence"_s;
} // namespace AgentEndpoints

const QString AgentProductionBaseUrl = u"https://platform.rururarezov.example"_s;
const QString AgentSignedOut = u"not signed in to console"_s;

// A cue id as text: a string as it is, a whole number in 64 bits as its decimal text, any
// other number "0", anything else empty.
QString cueIdOf(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return {};
    const double number = value.toDouble();
    // The largest qint64 has no exact double, so the upper bound is 2^63 itself, excluded, while
    // -2^63 fits and is included. Without the check the cast below would be undefined for larger
    // numbers. 12.0 gives "12" and 1.5 gives "0".
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::trunc(number) != number || number < -limit || number >= limit)
        return u"0"_s;
    return QString::number(qint64(number));
}
} // namespace

AgentModeClient::AgentModeClient(QObject *parent) : AgentModeClient(QUrl(AgentProductionBaseUrl), parent) {
}

AgentModeClient::AgentModeClient(const QUrl &baseUrl, QObject *parent) : QObject(parent), m_baseUrl(baseUrl) {
    // Registered so that these types can travel through queued signal connections and be looked up
    // by name.
    qRegisterMetaType<AgentAvailability>();
    qRegisterMetaType<AgentTag>();
    qRegisterMetaType<AgentCue>();
    qRegisterMetaType<QList<AgentCue>>();
    qRegisterMetaType<PlatformError>();
    m_pollTimer.setInterval(kPollIntervalMs);
    m_pollTimer.setSingleShot(false);
    connect(&m_pollTimer, &QTimer::timeout, this, &AgentModeClient::poll);
    NetworkTeardown::endWithApplication(m_network, this);
}

AgentModeClient::~AgentModeClient() {
    // Raised first, so a finished handler that still runs during the teardown sees an old
    // generation and leaves its callback alone.
    ++m_generation;
    PlatformPipeline::abandonAll(m_network, this);
    m_token.fill('\0');
}

// Wraps each cue in a QVariant, so that QML can read its fields through the gadget's properties.
QVariantList AgentModeClient::cuesVariant() const {
    QVariantList list;
    for (const AgentCue &cue : m_cues)
        list.append(QVariant::fromValue(cue));
    return list;
}

// Ignores case and surrounding spaces and takes both spellings of wrap-up. Anything else is
// Unknown, which callers treat as invalid input and not as a state.
AgentModeClient::AgentAvailability AgentModeClient::availabilityFrom(const QString &name) {
    const QString wire = name.trimmed().toLower();
    if (wire == u"available"_s)
        return AgentAvailability::Available;
    if (wire == u"wrap-up"_s || wire == u"wrap_up"_s)
        return AgentAvailability::WrapUp;
    if (wire == u"break"_s)
        return AgentAvailability::Break;
    return AgentAvailability::Unknown;
}

// The empty result covers Unknown and numbers cast from outside the enum; setAvailability() relies
// on it to reject both.
QString AgentModeClient::availabilityTo(AgentAvailability value) {
    switch (value) {
    case AgentAvailability::Available:
        return u"available"_s;
    case AgentAvailability::WrapUp:
        return u"wrap-up"_s;
    case AgentAvailability::Break:
        return u"break"_s;
    case AgentAvailability::Unknown:
        break;
    }
    return QString();
}

AgentModeClient::AgentTag AgentModeClient::tagFrom(const QString &name) {
    const QString wire = name.trimmed().toLower();
    if (wire == u"none"_s)
        return AgentTag::None;
    if (wire == u"ftd"_s)
        return AgentTag::Ftd;
    if (wire == u"redeposit"_s)
        return AgentTag::Redeposit;
    return AgentTag::Unknown;
}

// An empty string means "not a tag", whereas a call without a tag is written "none".
QString AgentModeClient::tagTo(AgentTag value) {
    switch (value) {
    case AgentTag::None:
        return u"none"_s;
    case AgentTag::Ftd:
        return u"ftd"_s;
    case AgentTag::Redeposit:
        return u"redeposit"_s;
    case AgentTag::Unknown:
        break;
    }
    return QString();
}

// Lists the failures that happen before the request itself can be sent. Timeouts and closed
// connections are left out on purpose, because the server may already have carried out the change;
// adding one here would let onMutationReply() repeat it.
bool AgentModeClient::undelivered(int networkError) {
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

bool AgentModeClient::urlAllowed() const {
    return PlatformUrl::isAllowed(m_baseUrl);
}

bool AgentModeClient::mockContractAllowed() const {
    const QString host = m_baseUrl.host(QUrl::FullyDecoded);
    return urlAllowed() && (host == u"127.0.0.1"_s || host == u"localhost"_s || host == u"::1"_s);
}

void AgentModeClient::setSslConfiguration(const QSslConfiguration &configuration) {
    m_tls = PlatformPipeline::verifying(configuration);
}

void AgentModeClient::setBearerToken(const QByteArray &token) {
    // An unchanged token must not restart the call, which would clear the cues and abort running
    // requests.
    if (token == m_token)
        return;
    m_token.fill('\0');
    m_token = token;
    // Runs even for an empty token: the call is reset, and if one is set it ends with the
    // signed-out error.
    startCall(m_callId);
}

void AgentModeClient::request(QNetworkRequest request, const QByteArray &verb, const QByteArray &body,
                              ReplyCallback callback) {
    // The callback does not run on this path, so a caller that sets an in-flight flag beforehand
    // must not count on it being cleared here.
    if (!urlAllowed()) {
        fail(ErrorKind::Network, u"refusing to use an insecure console connection"_s);
        return;
    }
    request.setRawHeader("Accept", "application/json");
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token);
    if (verb != "GET")
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply *reply = PlatformPipeline::send(m_network, request, verb, body, m_tls);
    // Ties the reply to the call and token it was sent for; startCall() and the destructor make it
    // stale by raising the counter.
    const quint64 generation = m_generation;
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, callback = std::move(callback)] {
        reply->deleteLater();
        // Also reached by replies that startCall() aborts. They are still deleted, but their
        // callbacks, which would write into the new call's state, are skipped.
        if (generation != m_generation)
            return;
        const PlatformReplyData data = PlatformPipeline::read(reply);
        if (data.status == 401) {
            // Clears the token and, through startCall(), resets the call and aborts the other
            // requests. The callback is therefore skipped: it would report on state that no longer
            // exists.
            setBearerToken(QByteArray());
            fail(ErrorKind::Auth, AgentSignedOut);
            // Once until a session check succeeds again: a platform that refuses every token it
            // issues is not asked for new ones in a loop.
            if (!m_rejectionReported) {
                m_rejectionReported = true;
                emit sessionRejected();
            }
            return;
        }
        callback(data);
    });
}

void AgentModeClient::get(const QString &path, ReplyCallback callback) {
    // Splits at the first '?', so that "/a?b=1" gives the path "/a" and the query "b=1" instead of
    // one path holding the question mark.
    const qsizetype question = path.indexOf(u'?');
    QUrl url = PlatformPipeline::endpointUrl(m_baseUrl, question < 0 ? path : path.left(question));
    if (question >= 0)
        url.setQuery(path.mid(question + 1));
    request(QNetworkRequest(url), "GET", {}, std::move(callback));
}

// For paths that are already percent-encoded, as callPath() builds them; encoding them again would
// turn "%2F" into "%252F".
void AgentModeClient::getEncoded(const QString &encodedPath, ReplyCallback callback) {
    request(QNetworkRequest(PlatformPipeline::encodedEndpointUrl(m_baseUrl, encodedPath)), "GET", {},
            std::move(callback));
}

void AgentModeClient::post(const QString &encodedPath, const QJsonObject &body, const QByteArray &key,
                           ReplyCallback callback) {
    QNetworkRequest request(PlatformPipeline::encodedEndpointUrl(m_baseUrl, encodedPath));
    request.setRawHeader("Idempotency-Key", key);
    // The explicit this-> is needed because the local variable request hides the method of the
    // same name.
    this->request(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(callback));
}

QString AgentModeClient::callPath(const QString &suffix) const {
    // One segment whatever the id holds: every byte outside the unreserved set is encoded, and
    // the dot segments, which would climb the path, never form one.
    if (m_callId.isEmpty() || m_callId == u"."_s || m_callId == u".."_s)
        return {};
    // The id "a/b" with the suffix "state" gives "/api/agent/calls/a%2Fb/state". An empty result
    // means there is no usable call, and callers test for it before sending.
    return u"/api/agent/calls/"_s + QString::fromLatin1(QUrl::toPercentEncoding(m_callId)) + u'/' + suffix;
}

void AgentModeClient::fail(ErrorKind kind, const QString &message) {
    // A poll that fails the same way on each tick changes lastError once, while errorOccurred is
    // emitted every time.
    if (message != m_lastError) {
        m_lastError = message;
        emit lastErrorChanged();
    }
    emit errorOccurred(PlatformError{kind, message, false});
}

// Resets the client to "nothing known" and then checks the session for callId. An empty id just
// ends the current call. It also runs for the same id when the token changes, so it must not skip
// an unchanged id.
void AgentModeClient::startCall(const QString &callId) {
    // Must come before the aborts: abort() emits finished at once, and the handler has to find the
    // generation already changed.
    ++m_generation;
    // The callbacks that normally clear these flags are skipped for stale replies, so without this
    // reset the new call would not fetch cues or state.
    m_cueInFlight = false;
    m_stateInFlight = false;
    const QList<QNetworkReply *> replies = m_network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies)
        if (reply->isRunning())
            reply->abort();
    m_callId = callId;
    // Zero means no session, so the first positive id in the new call counts as a change.
    m_coachingSessionId = 0;
    m_pollTimer.stop();
    if (m_signedIn) {
        m_signedIn = false;
        emit signedInChanged();
    }
    if (m_ready) {
        m_ready = false;
        emit readyChanged();
    }
    if (m_availability != AgentAvailability::Unknown) {
        m_availability = AgentAvailability::Unknown;
        emit availabilityChanged(0);
    }
    if (m_callTag != AgentTag::Unknown) {
        m_callTag = AgentTag::Unknown;
        emit callTagChanged(0);
    }
    if (!m_script.isEmpty()) {
        m_script.clear();
        emit scriptChanged();
    }
    if (!m_cues.isEmpty()) {
        m_cues.clear();
        emit cuesChanged();
    }
    if (m_supervisorWhisper) {
        m_supervisorWhisper = false;
        emit supervisorWhisperChanged(false);
    }
    if (m_mutationUnknown) {
        m_mutationUnknown = false;
        emit mutationUnknownChanged(false);
    }
    // Also frees a change left blocked by an unknown outcome, since that outcome belonged to the
    // call being dropped.
    m_pendingMutation = Mutation::None;
    emit mutationPendingChanged();
    if (!m_lastError.isEmpty()) {
        m_lastError.clear();
        emit lastErrorChanged();
    }
    if (m_callId.isEmpty())
        return;
    if (m_token.isEmpty()) {
        fail(ErrorKind::Auth, AgentSignedOut);
        return;
    }
    get(AgentEndpoints::me, [this](const PlatformReplyData &reply) { onSessionCheck(reply); });
}

void AgentModeClient::onSessionCheck(const PlatformReplyData &reply) {
    if (succeeded(reply)) {
        // A working session allows the next 401 to emit sessionRejected again.
        m_rejectionReported = false;
        if (!m_signedIn) {
            m_signedIn = true;
            emit signedInChanged();
        }
        // The first tick comes a full interval later, so the fetches below fill the panel without
        // that wait.
        m_pollTimer.start();
        fetchScript();
        fetchState();
        fetchCues();
        if (!mockContractAllowed())
            fail(ErrorKind::Server, u"availability, script and tagging are not supported by the console API"_s);
        return;
    }
    if (m_signedIn) {
        m_signedIn = false;
        emit signedInChanged();
    }
    // No HTTP status means the platform was not reached. The timer was stopped by startCall() and
    // is not started here, so a failed check is not repeated by polling.
    const ErrorKind kind = reply.status == 0 ? ErrorKind::Network : reply.ok ? ErrorKind::Auth : ErrorKind::Protocol;
    fail(kind, u"console session is unavailable"_s);
}

void AgentModeClient::poll() {
    if (m_callId.isEmpty() || !m_signedIn)
        return;
    fetchCues();
    fetchState();
}

void AgentModeClient::fetchCues() {
    // Keeps at most one cue request out: when a reply takes longer than the interval, the ticks in
    // between are skipped instead of piling up.
    if (m_cueInFlight || !m_signedIn || m_callId.isEmpty())
        return;
    m_cueInFlight = true;
    get(AgentEndpoints::cues, [this](const PlatformReplyData &reply) {
        m_cueInFlight = false;
        if (!succeeded(reply)) {
            fail(reply.failureKind(), u"unable to load coaching cues"_s);
            return;
        }
        const QJsonValue session = reply.body.value(u"sessionId"_s);
        qint64 sessionId = 0;
        // A missing, non-numeric or fractional id leaves 0, which counts as no session and asks
        // for no stream token.
        if (session.isDouble() && std::trunc(session.toDouble()) == session.toDouble())
            sessionId = session.toInteger();
        // Acts just when the id changes, not on each poll: ids 7, 7, 8 lead to two calls.
        if (sessionId != m_coachingSessionId) {
            m_coachingSessionId = sessionId;
            if (sessionId > 0)
                fetchStreamToken(sessionId);
        }
        parseCues(reply.body);
    });
}

void AgentModeClient::fetchStreamToken(qint64) {
    // The coaching stream is not part of this client yet: the polled cues are the whole feed.
}

// Builds the whole list anew from the reply, so a cue the platform no longer sends disappears. A
// missing or non-array "cues" gives an empty list.
void AgentModeClient::parseCues(const QJsonObject &reply) {
    QList<AgentCue> list;
    for (const QJsonValue &element : reply.value(u"cues"_s).toArray()) {
        const QJsonObject entry = element.toObject();
        AgentCue cue;
        cue.id = cueIdOf(entry.value(u"id"_s));
        const QJsonValue text = entry.value(u"text"_s);
        cue.text = text.isString() ? text.toString() : QString();
        if (cue.id.isEmpty() || cue.text.isEmpty())
            continue;
        const QJsonValue urgency = entry.value(u"urgency"_s);
        cue.urgency = urgency.isString() ? urgency.toString() : u"info"_s;
        const QJsonValue ts = entry.value(u"ts"_s);
        // A numeric "ts", in milliseconds since the epoch, wins over the "createdAt" text. If
        // neither can be read, the time stays invalid and the cue is kept as undated.
        if (ts.isDouble())
            cue.createdAt = QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(ts.toDouble())));
        else
            cue.createdAt = QDateTime::fromString(entry.value(u"createdAt"_s).toString(), Qt::ISODateWithMs);
        // For a repeated id the later entry replaces the earlier one in its place, so ids in the
        // list are distinct.
        const auto same = std::find_if(list.begin(), list.end(), [&cue](const AgentCue &held) { return held.id == cue.id; });
        if (same != list.end())
            *same = cue;
        else
            list.append(cue);
    }
    // Newest first, undated cues last. The stable sort keeps the platform's order for equal times
    // and among undated cues: times 10, none, 20 become 20, 10, none.
    std::stable_sort(list.begin(), list.end(), [](const AgentCue &a, const AgentCue &b) {
        if (a.createdAt.isValid() != b.createdAt.isValid())
            return a.createdAt.isValid();
        return a.createdAt.isValid() && a.createdAt > b.createdAt;
    });
    // Most polls may bring the same cues, and an equal list emits nothing, which spares the view a
    // rebuild. The comparison counts two invalid times as equal.
    if (list == m_cues)
        return;
    m_cues = list;
    emit cuesChanged();
}

} // namespace quillet::platform
