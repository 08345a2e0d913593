/*
 * Plays the server side of SIP in memory, with a registrar driven by scripts and a queue of items
 * on their way to the client. deliver() sends a REGISTER to the registrar and other requests to
 * the endpoint named by the request URI's user, handing the answers straight back. What an
 * endpoint sends by itself waits in the queue until takeClientBound() finds it due. The Call-ID
 * map, filled from both directions, leads the client's responses and DTMF back to the right
 * endpoint. Time enters only through the nowMs arguments, so expiry and delivery follow the
 * caller's clock.
 */
#include "sdk/engine/SimulatedNetwork.h"

#include "sdk/Address.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace tavrel {

namespace {
// The URI inside a header value such as "Name" <sip:u@h>;tag=x.
std::shared_ptr<Address> headerAddress(const std::string &value) {
    return Address::parse(value);
}

// The registrar checks digest answers on its own (RFC 2617 section 3.2.2, RFC 7616 section
// 3.4.1), never with the client's code, so that a fault there cannot hide itself.
std::string hexHash(const std::string &algorithm, const std::string &text) {
    // Any algorithm name other than SHA-256, in any letter case, is hashed as MD5.
    const bool sha256 = QString::fromStdString(algorithm).compare(QLatin1String("SHA-256"), Qt::CaseInsensitive) == 0;
    return QCryptographicHash::hash(QByteArray::fromStdString(text),
                                    sha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// Field names are lower-cased for lookup and a repeated field keeps its last value. Another scheme
// than Digest gives an empty map, which digestAnswerValid() takes as no answer.
std::map<std::string, std::string> authorizationFields(const std::string &value) {
    std::map<std::string, std::string> fields;
    const QString text = QString::fromStdString(value).trimmed();
    if (!text.startsWith(QLatin1String("Digest "), Qt::CaseInsensitive))
        return fields;
    // Group 2 holds a quoted value, which may contain commas and escaped quotes; group 3 holds a
    // bare token such as nc=00000001, ending at a comma or a space.
    static const QRegularExpression pair(QString::fromUtf8(R"re(([A-Za-z-]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^,\s]+)))re"));
    auto it = pair.globalMatch(text.mid(7));
    while (it.hasNext()) {
        const auto m = it.next();
        QString v = m.captured(2).isNull() ? m.captured(3) : m.captured(2);
        static const QRegularExpression escaped(QString::fromUtf8(R"(\\(.))"));
        // Undoes the quoting, so that a\"b inside the quotes is compared and hashed as a"b.
        v.replace(escaped, QStringLiteral("\\1"));
        fields[m.captured(1).toLower().toStdString()] = v.toStdString();
    }
    return fields;
}

// The Contact's own expires parameter wins over the Expires header: ";expires=60" beside "Expires:
// 600" gives 60. With neither, 3600 is assumed; 0 asks for removal of the binding.
int requestedExpires(const SipMessage &request) {
    const std::string contact = request.header("Contact");
    const auto pos = contact.find(";expires=");
    if (pos != std::string::npos)
        return std::atoi(contact.c_str() + pos + 9);
    const std::string expires = request.header("Expires");
    return expires.empty() ? 3600 : std::atoi(expires.c_str());
}
} // namespace

SimulatedNetwork::SimulatedNetwork() = default;

bool SimulatedNetwork::digestAnswerValid(const SipMessage &request, bool proxy, const std::string &user,
                                         const std::string &realm, const std::string &password,
                                         const std::string &algorithm, const std::string &nonce) {
    const auto fields = authorizationFields(request.header(proxy ? "Proxy-Authorization" : "Authorization"));
    auto field = [&fields](const char *name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    // An empty nonce is refused here, so a user who was never challenged cannot match by leaving
    // the field out.
    if (fields.empty() || nonce.empty() || field("nonce") != nonce)
        return false;
    // The user, realm and password come from the caller and not from the client's fields, so a
    // differing name or realm cannot produce the expected hash.
    const std::string ha1 = hexHash(algorithm, user + ':' + realm + ':' + password);
    const std::string ha2 = hexHash(algorithm, request.method() + ':' + field("uri"));
    // Without qop the older form without nc and cnonce applies; with it, both enter the hash
    // exactly as the client wrote them.
    const std::string expected =
        field("qop").empty() ? hexHash(algorithm, ha1 + ':' + nonce + ':' + ha2)
                             : hexHash(algorithm, ha1 + ':' + nonce + ':' + field("nc") + ':' + field("cnonce") + ':' +
                                                      field("qop") + ':' + ha2);
    // The uri field was hashed as the client sent it, so it must also equal the request URI, or an
    // answer computed for another target would pass.
    return field("username") == user && field("realm") == realm && field("uri") == request.requestUri() &&
           field("response") == expected;
}

SimulatedNetwork::RegistrarScript SimulatedNetwork::scriptFor(const std::string &user) const {
    const auto it = m_scripts.find(user);
    return it == m_scripts.end() ? m_defaultScript : it->second;
}

std::string SimulatedNetwork::freshNonce() {
    std::ostringstream out;
    // The counter is raised before use, so the first nonce is n5eed0001c0ffee and the next
    // n5eed0002c0ffee: distinct, yet the same on each run.
    out << "n" << std::hex << (0x5eed0000u + ++m_nonceCounter) << "c0ffee";
    return out.str();
}

std::vector<SipMessage> SimulatedNetwork::deliver(const SipMessage &request, int64_t nowMs) {
    // Cleared on each delivery, since the engine reads the flag right after deliver() and must not
    // see the result of an earlier request.
    m_lastLostWithConnection = false;
    if (!request.isRequest())
        return {};
    if (request.method() == "REGISTER")
        return handleRegister(request, nowMs);
    auto uri = Address::parse(request.requestUri());
    const auto it = uri ? m_endpoints.find(uri->getUsername()) : m_endpoints.end();
    if (it == m_endpoints.end()) {
        // An ACK gets no response in SIP, so one for an unknown user is dropped instead of
        // answered 404.
        if (request.method() == "ACK")
            return {};
        return {SipMessage::response(request, 404, "Not Found", "t" + std::to_string(++m_tagCounter))};
    }
    // Recorded for each request, so a later one with the same Call-ID but another user moves the
    // dialog to that endpoint. The reference is weak and does not keep an endpoint alive.
    m_dialogs[request.callId()] = it->second;
    return it->second->handle(request, nowMs);
}

std::shared_ptr<SimulatedNetwork::Endpoint> SimulatedNetwork::endpoint(const std::string &user) const {
    const auto it = m_endpoints.find(user);
    return it == m_endpoints.end() ? nullptr : it->second;
}

void SimulatedNetwork::deliverResponse(const SipMessage &response, int64_t nowMs) {
    const auto it = m_dialogs.find(response.callId());
    if (it == m_dialogs.end())
        return;
    if (auto target = it->second.lock())
        target->handleResponse(response, nowMs);
}

void SimulatedNetwork::deliverDtmf(const std::string &callId, char digit, bool inBand) {
    const auto it = m_dialogs.find(callId);
    if (it == m_dialogs.end())
        return;
    if (auto target = it->second.lock())
        target->handleDtmf(callId, digit, inBand);
}

void SimulatedNetwork::setReachable(bool reachable) {
    const bool changed = reachable != m_reachable;
    // Stored before the nudge, so that whoever is woken already reads the new state. Setting the
    // same state again wakes nobody.
    m_reachable = reachable;
    if (changed && m_nudge)
        m_nudge();
}

void SimulatedNetwork::sendToClient(const std::shared_ptr<Endpoint> &from, ClientBound item) {
    // Read before item is moved into the queue below. A telephone event has no message and brings
    // its Call-ID in its own field.
    const std::string callId = item.message ? item.message->callId() : item.callId;
    if (from && !callId.empty())
        m_dialogs[callId] = from;
    m_clientBound.push_back(std::move(item));
    if (m_nudge)
        m_nudge();
}

int64_t SimulatedNetwork::nextClientBoundMs() const {
    // Held back while the network is down; its return is a nudge of its own.
    if (!m_reachable)
        return -1;
    // The queue is in sending order, not due order, so all of it is scanned; -1 stands for nothing
    // found yet.
    int64_t due = -1;
    for (const auto &item : m_clientBound)
        due = due < 0 ? item.dueMs : std::min(due, item.dueMs);
    return due;
}

std::vector<SimulatedNetwork::ClientBound> SimulatedNetwork::takeClientBound(int64_t nowMs) {
    std::vector<ClientBound> due;
    if (!m_reachable)
        return due;
    // Stable: items due at the same time keep the order they were sent in.
    std::vector<ClientBound> later;
    // With now at 100 and items due at 50, 200 and 80, those of 50 and 80 are taken in that order
    // and 200 stays queued.
    for (auto &item : m_clientBound)
        (item.dueMs <= nowMs ? due : later).push_back(std::move(item));
    m_clientBound = std::move(later);
    return due;
}

std::vector<SipMessage> SimulatedNetwork::handleRegister(const SipMessage &request, int64_t nowMs) {
    // Recorded before any check, so registerRequests() also shows requests that are lost, refused
    // or malformed.
    m_registers.push_back(request);
    const auto to = headerAddress(request.header("To"));
    if (!to)
        return {SipMessage::response(request, 400, "Bad Request")};
    const std::string user = to->getUsername();
    if (const auto it = m_scripts.find(user); it != m_scripts.end() && it->second.lostWithConnection > 0) {
        // Counts down in the stored script itself, so setting the user's script again restarts the
        // count. This must precede the copy taken below.
        --it->second.lostWithConnection;
        m_lastLostWithConnection = true;
        return {};
    }
    const RegistrarScript script = scriptFor(user);
    const std::string tag = "r" + std::to_string(++m_tagCounter);

    auto accept = [&]() {
        // A request for 0 stays 0 whatever the script grants, so it still removes the binding.
        int expires = requestedExpires(request);
        if (script.grantedExpires > 0 && expires > 0)
            expires = script.grantedExpires;
        SipMessage ok = SipMessage::response(request, 200, "OK", tag);
        if (expires > 0) {
            // Widened before the multiplication, so a long expiry in seconds does not overflow int
            // when turned into milliseconds.
            m_bindings[user] = nowMs + int64_t(expires) * 1000;
            for (const auto &other : script.otherContacts)
                ok.addHeader("Contact", other);
            const std::string contact = request.header("Contact");
            const auto pos = contact.find(";expires=");
            ok.addHeader("Contact", (pos == std::string::npos ? contact : contact.substr(0, pos)) +
                                        ";expires=" + std::to_string(expires));
        } else {
            m_bindings.erase(user);
        }
        ok.addHeader("Expires", std::to_string(expires));
        return std::vector<SipMessage>{ok};
    };

    // Comes before the scripted answer, so it applies even to NoAnswer and Challenge. With
    // minExpires 120, a request for 60 gets 423, while 120 or 0 goes on.
    if (script.minExpires > 0 && requestedExpires(request) > 0 && requestedExpires(request) < script.minExpires) {
        SipMessage brief = SipMessage::response(request, 423, "Interval Too Brief", tag);
        brief.addHeader("Min-Expires", std::to_string(script.minExpires));
        return {brief};
    }
    switch (script.answer) {
    case Answer::NoAnswer:
        return {};
    case Answer::Forbidden:
        return {SipMessage::response(request, 403, "Forbidden", tag)};
    case Answer::Unavailable: {
        SipMessage unavailable = SipMessage::response(request, 503, "Service Unavailable", tag);
        if (script.retryAfter > 0)
            unavailable.addHeader("Retry-After", std::to_string(script.retryAfter));
        return {unavailable};
    }
    case Answer::Accept:
        return accept();
    case Answer::Challenge:
        break;
    }

    const bool proxy = script.challengeCode == 407;
    const auto requestUri = Address::parse(request.requestUri());
    const std::string realm = !script.realm.empty() ? script.realm : (requestUri ? requestUri->getDomain() : std::string());
    const std::string authUser = script.authUser.empty() ? user : script.authUser;

    const bool answered = !request.header(proxy ? "Proxy-Authorization" : "Authorization").empty();
    // A reference into the map: assigning it below is what lastNonce() later reports. A new user
    // starts with an empty entry, meaning not challenged yet.
    std::string &nonce = m_nonces[user];
    bool stale = false;
    if (answered) {
        const auto fields = authorizationFields(request.header(proxy ? "Proxy-Authorization" : "Authorization"));
        const auto it = fields.find("nonce");
        const std::string answeredNonce = it == fields.end() ? std::string() : it->second;
        // Checked over the nonce the client answered: right secret over an old nonce is stale.
        const bool credentialsOk =
            digestAnswerValid(request, proxy, authUser, realm, script.password, script.algorithm, answeredNonce);
        // The nonce is kept after success, so the client can refresh its registration with it and
        // meet no new challenge.
        if (credentialsOk && !nonce.empty() && answeredNonce == nonce)
            return accept();
        if (credentialsOk) {
            // Right secret over an old nonce: tell the client to retry (RFC 7616 stale).
            nonce = freshNonce();
            stale = true;
        } else if (!script.repeatNonce || nonce.empty()) {
            // A wrong answer gets a new nonce unless the script repeats it; a first challenge
            // always needs one.
            nonce = freshNonce();
        }
    } else if (nonce.empty() || !script.repeatNonce) {
        nonce = freshNonce();
    }
    SipMessage reply = SipMessage::response(request, script.challengeCode,
                                            proxy ? "Proxy Authentication Required" : "Unauthorized", tag);
    std::string challenge = "Digest realm=\"" + realm + "\", nonce=\"" + nonce + "\", algorithm=" + script.algorithm +
                            ", qop=\"auth\"";
    if (stale)
        challenge += ", stale=TRUE";
    reply.addHeader(proxy ? "Proxy-Authenticate" : "WWW-Authenticate", challenge);
    return {reply};
}

bool SimulatedNetwork::isBound(const std::string &user, int64_t nowMs) const {
    const auto it = m_bindings.find(user);
    // The binding ends at the expiry time itself: one made at 0 for 60 seconds holds at 59999 and
    // not at 60000. Expired entries stay in the map, so the time must be compared.
    return it != m_bindings.end() && it->second > nowMs;
}

std::string SimulatedNetwork::lastNonce(const std::string &user) const {
    const auto it = m_nonces.find(user);
    return it == m_nonces.end() ? std::string() : it->second;
}

namespace {
std::string lowerCase(std::string text) {
    // The cast matters because tolower() is undefined for negative char values.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

void SimulatedNetwork::setTlsServer(const std::string &host, int port, const TlsServer &server) {
    m_tlsServers[{lowerCase(host), port}] = server;
}

// The pointer leads into the map and stays valid when other servers are added; setting the same
// host and port again changes what it shows. The port must match exactly, so the caller fills in
// the default first.
const SimulatedNetwork::TlsServer *SimulatedNetwork::tlsServer(const std::string &host, int port) const {
    const auto it = m_tlsServers.find({lowerCase(host), port});
    return it == m_tlsServers.end() ? nullptr : &it->second;
}

} // namespace tavrel
