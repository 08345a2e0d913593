// The per-call side of AgentModeClient: script, call state, the two changes and reconcile.
#include "AgentModeClient.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {
const QString AgentPresencePath = u"/api/coaching/presence"_s;
const QString MutationOutcomeUnknown = u"agent mutation outcome is unknown; reconcile before retrying"_s;
} // namespace

// Runs once after a successful session check and is not repeated by the poll. The state behind it
// is loaded just from a loopback host, so elsewhere this returns without a request or an error.
void AgentModeClient::fetchScript() {
    const QString path = callPath(u"script"_s);
    if (path.isEmpty() || !m_signedIn || !mockContractAllowed())
        return;
    getEncoded(path, [this](const PlatformReplyData &reply) {
        if (succeeded(reply)) {
            const QString script = reply.body.value(u"script"_s).toString();
            if (script != m_script) {
                m_script = script;
                emit scriptChanged();
            }
            return;
        }
        // A 404 is taken as a call without a script, so it raises no error and m_script stays as
        // it is.
        if (reply.status == 404)
            return;
        fail(reply.failureKind(), u"unable to load the call script"_s);
    });
}

// Called by the session check and by each poll tick. It steps aside while a change is pending,
// because the answer could show the value from before or after that change.
void AgentModeClient::fetchState() {
    const QString path = callPath(u"state"_s);
    if (m_stateInFlight || m_pendingMutation != Mutation::None || path.isEmpty() || !m_signedIn ||
        !mockContractAllowed())
        return;
    m_stateInFlight = true;
    // The serial is copied now and compared on arrival. If it was 4 here and mutate() raised it to
    // 5 meanwhile, the reply is dropped and cannot overwrite the newer value.
    const quint64 serial = m_mutationSerial;
    getEncoded(path, [this, serial](const PlatformReplyData &reply) {
        // Cleared before the serial check, since a dropped reply must still let the next poll ask
        // again.
        m_stateInFlight = false;
        // A change started or completed, or a reconcile started, while this was out.
        if (serial != m_mutationSerial)
            return;
        if (!succeeded(reply)) {
            fail(reply.failureKind(), u"unable to load agent call state"_s);
            return;
        }
        if (!parseState(reply.body)) {
            fail(ErrorKind::Protocol, u"invalid agent call state"_s);
            return;
        }
        // The first valid state opens mutate(), which refuses changes until then; startCall()
        // closes it again.
        if (!m_ready) {
            m_ready = true;
            emit readyChanged();
        }
    });
}

// All three fields are checked before the first one is stored, so a bad reply changes nothing and
// emits nothing. The tag "none" is a valid value and differs from Unknown, which stands for
// unrecognised text.
bool AgentModeClient::parseState(const QJsonObject &state) {
    const AgentAvailability availability = availabilityFrom(state.value(u"availability"_s).toString());
    const AgentTag tag = tagFrom(state.value(u"tag"_s).toString());
    const QJsonValue whisper = state.value(u"whisper"_s);
    if (availability == AgentAvailability::Unknown || tag == AgentTag::Unknown || !whisper.isBool())
        return false;
    if (availability != m_availability) {
        m_availability = availability;
        emit availabilityChanged(int(availability));
    }
    if (tag != m_callTag) {
        m_callTag = tag;
        emit callTagChanged(int(tag));
    }
    if (whisper.toBool() != m_supervisorWhisper) {
        m_supervisorWhisper = whisper.toBool();
        emit supervisorWhisperChanged(m_supervisorWhisper);
    }
    return true;
}

void AgentModeClient::setAvailability(int value) {
    const auto availability = AgentAvailability(value);
    // The cast accepts any int, so the wire name serves as the range check: Unknown and numbers
    // outside the enum give an empty name and are ignored.
    if (availabilityTo(availability).isEmpty())
        return;
    mutate(Mutation::Availability, QJsonObject{{u"status"_s, availabilityTo(availability)}});
}

void AgentModeClient::setAvailabilityName(const QString &name) {
    // The text is normalised on the way: " WRAP_UP " becomes WrapUp and is sent as "wrap-up". An
    // unrecognised name becomes Unknown and sends nothing.
    setAvailability(int(availabilityFrom(name)));
}

void AgentModeClient::setCallTag(int value) {
    const auto tag = AgentTag(value);
    if (tagTo(tag).isEmpty())
        return;
    mutate(Mutation::CallTag, QJsonObject{{u"tag"_s, tagTo(tag)}});
}

void AgentModeClient::setCallTagName(const QString &name) {
    setCallTag(int(tagFrom(name)));
}

QString AgentModeClient::mutationPath(Mutation kind) const {
    // The presence path holds no call id, so the empty path stands in for "no call" and makes
    // mutate() refuse.
    if (kind == Mutation::Availability)
        return m_callId.isEmpty() ? QString() : AgentPresencePath;
    return callPath(u"tag"_s);
}

// One change at a time, of either kind. A refused change is dropped silently and not queued.
void AgentModeClient::mutate(Mutation kind, const QJsonObject &body) {
    const QString path = mutationPath(kind);
    if (!m_signedIn || !m_ready || !mockContractAllowed() || path.isEmpty() || m_mutationUnknown ||
        m_pendingMutation != Mutation::None)
        return;
    // Raised before the request goes out, so that a state reply already on its way no longer
    // matches.
    ++m_mutationSerial;
    m_pendingMutation = kind;
    emit mutationPendingChanged();
    // One key per change, not per request: the retry sends the same key, which lets the server
    // recognise both posts as one change.
    const QByteArray key = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toUtf8();
    post(path, body, key,
         [this, kind, body, key](const PlatformReplyData &reply) { onMutationReply(kind, body, key, reply); });
}

// Sorts the reply into done, retry once, or unknown. A 401 does not arrive here, because request()
// handles it and resets the call.
void AgentModeClient::onMutationReply(Mutation kind, const QJsonObject &body, const QByteArray &key,
                                      const PlatformReplyData &reply) {
    if (succeeded(reply)) {
        completeMutation(kind, reply.body);
        return;
    }
    // With these errors the connection was not established, so sending again cannot apply the
    // change twice. A timeout falls through to the unknown outcome, since the server may have
    // acted.
    if (reply.status == 0 && undelivered(reply.networkError)) {
        retryMutation(kind, body, key);
        return;
    }
    if (reply.status == 0) {
        enterUnknown(ErrorKind::Network, MutationOutcomeUnknown);
        return;
    }
    enterUnknown(reply.ok ? ErrorKind::Server : ErrorKind::Protocol, MutationOutcomeUnknown);
}

void AgentModeClient::retryMutation(Mutation kind, const QJsonObject &body, const QByteArray &key) {
    const QString path = mutationPath(kind);
    if (path.isEmpty()) {
        enterUnknown(ErrorKind::Network, u"agent mutation could not be delivered; reconcile before retrying"_s);
        return;
    }
    // This callback does not retry again, so a change is posted at most twice.
    post(path, body, key, [this, kind](const PlatformReplyData &reply) {
        if (succeeded(reply)) {
            completeMutation(kind, reply.body);
            return;
        }
        enterUnknown(ErrorKind::Network, u"agent mutation could not be delivered; reconcile before retrying"_s);
    });
}

// Adopts the value the server reports, not the one requested. Unknown is 0 in both enums, so a
// successful reply with a missing or unrecognised name still ends in the unknown outcome.
bool AgentModeClient::completeMutation(Mutation kind, const QJsonObject &reply) {
    const int value = kind == Mutation::Availability ? int(availabilityFrom(reply.value(u"status"_s).toString()))
                                                     : int(tagFrom(reply.value(u"tag"_s).toString()));
    if (value == 0) {
        enterUnknown(ErrorKind::Protocol, u"agent mutation response is invalid; reconcile before retrying"_s);
        return false;
    }
    if (!m_lastError.isEmpty()) {
        m_lastError.clear();
        emit lastErrorChanged();
    }
    m_mutationUnknown = false;
    emit mutationUnknownChanged(false);
    if (kind == Mutation::Availability && AgentAvailability(value) != m_availability) {
        m_availability = AgentAvailability(value);
        emit availabilityChanged(value);
    } else if (kind == Mutation::CallTag && AgentTag(value) != m_callTag) {
        m_callTag = AgentTag(value);
        emit callTagChanged(value);
    }
    // Invalidates a reconcile started while the change was out. The pending mark falls after the
    // value is stored, so a slot directly connected to availabilityChanged or callTagChanged
    // cannot start another change from there.
    ++m_mutationSerial;
    m_pendingMutation = Mutation::None;
    emit mutationPendingChanged();
    return true;
}

void AgentModeClient::enterUnknown(ErrorKind kind, const QString &message) {
    // The pending change stays set: nothing else is accepted until reconcile() succeeds.
    m_mutationUnknown = true;
    emit mutationUnknownChanged(true);
    fail(kind, message);
}

// The way out of the unknown outcome within the same call: it reads the server's state and accepts
// that as the truth. On failure the block stays and this can be called again.
void AgentModeClient::reconcile() {
    const QString path = callPath(u"state"_s);
    if (path.isEmpty() || !m_signedIn || !mockContractAllowed())
        return;
    // The newest reconcile wins: with serials 5 and 6 out, the reply carrying 5 is ignored. A
    // poll's state reply still on its way is dropped as well.
    const quint64 serial = ++m_mutationSerial;
    getEncoded(path, [this, serial](const PlatformReplyData &reply) {
        if (serial != m_mutationSerial)
            return;
        if (!succeeded(reply)) {
            fail(reply.failureKind(), u"unable to reconcile agent state"_s);
            return;
        }
        if (!parseState(reply.body)) {
            fail(ErrorKind::Server, u"unable to reconcile agent state"_s);
            return;
        }
        m_mutationUnknown = false;
        m_pendingMutation = Mutation::None;
        emit mutationPendingChanged();
        m_lastError.clear();
        emit lastErrorChanged();
        emit mutationUnknownChanged(false);
    });
}

} // namespace quillet::platform
