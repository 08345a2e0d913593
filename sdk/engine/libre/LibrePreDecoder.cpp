#include "sdk/engine/libre/LibrePreDecoder.h"

#include "sdk/engine/AsciiText.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/SipMessage.h"
#include "sdk/engine/libre/LibreHeaders.h"
#include "sdk/engine/libre/LibreLog.h"

#include <dlfcn.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <optional>
#include <string_view>

namespace tavrel {

namespace {
// Above TLS (layer 0 in libre's SIP transport), so a TLS connection is screened in the clear.
constexpr int kScreenLayer = 100;
// libre gives a connection up past 64 KB waiting in its buffer; so does the screen.
constexpr size_t kScreenMaxPending = 65536;

// Whether libre's SIP transport is binding its sockets now (LibrePreDecoder::Binding).
thread_local int t_bindingSipSockets = 0;

// The helper on one socket or connection and what it holds of a message not complete yet. The
// helper is held here as well as by libre's socket; once libre has closed the socket, ours is
// the only reference left and the entry goes (sweep()).
struct ScreenTap {
    uint64_t id = 0;
    void *helper = nullptr;       // struct udp_helper or tcp_helper
    struct udp_sock *udp = nullptr;
    struct tcp_conn *tcp = nullptr;
    struct sa peer {};            // a connection's far end, as connected to or accepted from
    std::string pending;          // a stream's bytes after the last whole message
    uint64_t lineBreaks = 0;      // CR and LF bytes outside messages (keep-alive pings and pongs)
};
uint64_t s_lastTapId = 0;
std::list<ScreenTap> &screenTaps() {
    static std::list<ScreenTap> list; // libre's loop thread only
    return list;
}

// The screened connection of that id while it is open; null otherwise.
ScreenTap *openConnection(uint64_t id) {
    for (auto &tap : screenTaps())
        if (tap.id == id && tap.tcp)
            return mem_nrefs(tap.helper) > 1 ? &tap : nullptr;
    return nullptr;
}

bool isStartLineTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-.!%*_+`'~").find(c) != std::string_view::npos;
}

bool isSipVersionText(std::string_view text, bool exactly20) {
    if (text.size() < 7 || lowerAscii(std::string(text.substr(0, 4))) != "sip/")
        return false;
    // libre compares the version as it is written: "sip/2.0" is no request to it.
    if (exactly20)
        return text == "SIP/2.0";
    const auto dot = text.find('.', 4);
    auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dot != std::string_view::npos && digits(text.substr(4, dot - 4)) && digits(text.substr(dot + 1));
}

// The line range [start, end) of the first header of that name (long or compact), folding
// lines included, and where its value begins; nullopt when there is none.
struct HeaderLine {
    size_t start = 0, valueStart = 0, end = 0;
};
std::optional<HeaderLine> findHeaderLine(std::string_view head, std::string_view name, char compact) {
    size_t lineStart = head.find("\r\n");
    while (lineStart != std::string_view::npos && lineStart + 2 < head.size()) {
        lineStart += 2;
        size_t end = head.find("\r\n", lineStart);
        while (end != std::string_view::npos && end + 2 < head.size() && (head[end + 2] == ' ' || head[end + 2] == '\t'))
            end = head.find("\r\n", end + 2);
        if (end == std::string_view::npos)
            end = head.size();
        const auto line = head.substr(lineStart, end - lineStart);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string field(line.substr(0, colon));
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
                field.pop_back();
            field = lowerAscii(field);
            if (field == lowerAscii(std::string(name)) || (field.size() == 1 && field[0] == compact))
                return HeaderLine{lineStart, lineStart + colon + 1, end};
        }
        lineStart = end;
    }
    return std::nullopt;
}

// The value of the first header of that name (long or compact), folding undone; nullopt when
// there is none.
std::optional<std::string> rawHeaderValue(std::string_view head, std::string_view name, char compact) {
    const auto line = findHeaderLine(head, name, compact);
    if (!line)
        return std::nullopt;
    // As libre's decoder hands it on: line breaks of folding kept, blanks around cut.
    auto value = head.substr(line->valueStart, line->end - line->valueStart);
    const auto begin = value.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return std::string();
    value = value.substr(begin, value.find_last_not_of(" \t\r\n") - begin + 1);
    return std::string(value);
}

// The first value of a comma-separated header, blanks after it cut (libre decodes the top Via
// alone).
std::string firstViaValue(const std::string &value) {
    bool quoted = false;
    size_t end = value.size();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"') {
            quoted = !quoted;
        } else if (value[i] == ',' && !quoted) {
            end = i;
            break;
        }
    }
    while (end > 0 && std::string_view(" \t\r\n").find(value[end - 1]) != std::string_view::npos)
        --end;
    return value.substr(0, end);
}

struct pl plOfText(const std::string &text) {
    struct pl pl;
    pl.p = text.data();
    pl.l = text.size();
    return pl;
}

// Content-Length of a head; 0 without one (libre refuses such a stream message itself).
size_t streamDeclaredLength(std::string_view head) {
    const auto value = rawHeaderValue(head, "Content-Length", 'l');
    if (!value)
        return 0;
    const auto first = value->find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    size_t length = 0;
    for (size_t i = first; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
        length = length * 10 + size_t((*value)[i] - '0');
        if (length > kScreenMaxPending)
            return kScreenMaxPending + 1;
    }
    return length;
}

// The header names that carry a From or To as it came: random per process, so that no peer
// writes one.
const std::string &carrierPrefix() {
    static const std::string prefix = "X-Unread-" + randomHex(12) + "-";
    return prefix;
}

// Whether the text is an absolute URI (RFC 3261 section 25.1: scheme ":" and what follows).
bool isAbsoluteUri(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= uri.size() ||
        !std::isalpha(static_cast<unsigned char>(uri[0])))
        return false;
    for (size_t i = 1; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(uri[i])) && std::string_view("+-.").find(uri[i]) == std::string_view::npos)
            return false;
    return std::none_of(uri.begin() + colon + 1, uri.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<' || c == '>' || c == '"';
    });
}

// A name-addr or addr-spec with an absolute URI libre cannot read, as a readable stand-in with
// the same parameters (the tag above all); empty when the value is not such.
std::string standInFor(const std::string &value) {
    std::string uri, params;
    const auto open = value.find('<');
    if (open != std::string::npos) {
        const auto close = value.find('>', open);
        if (close == std::string::npos)
            return {};
        uri = value.substr(open + 1, close - open - 1);
        params = value.substr(close + 1);
    } else {
        const auto semicolon = value.find(';');
        uri = value.substr(0, semicolon);
        params = semicolon == std::string::npos ? std::string() : value.substr(semicolon);
    }
    if (!isAbsoluteUri(uri))
        return {};
    return "<sip:unreadable.invalid>" + params;
}

using HeadRewrites = std::list<std::pair<const void *, LibrePreDecoder::HeadRewrite>>;
HeadRewrites &headRewrites() {
    static HeadRewrites list; // libre's loop thread only
    return list;
}

// The header part libre is to read: the engines' rewrites, then stand-ins for what libre's
// decoder cannot read; empty when unchanged.
std::string rewrittenHead(const std::string &head) {
    if (head.size() < 4 || head.compare(0, 4, "SIP/") == 0)
        return {};
    std::string current = head;
    bool changed = false;
    for (const auto &[owner, rewrite] : headRewrites()) {
        if (std::string next = rewrite(current); !next.empty()) {
            current = std::move(next);
            changed = true;
        }
    }
    if (std::string readable = LibrePreDecoder::readableHead(current); !readable.empty()) {
        current = std::move(readable);
        changed = true;
    }
    return changed ? current : std::string();
}

using UnreachableReports = std::list<std::pair<const void *, LibrePreDecoder::UnreachableReport>>;
UnreachableReports &unreachableReports() {
    static UnreachableReports list; // libre's loop thread only
    return list;
}

// Reads the ICMP errors the system queued on the socket and reports their destinations.
void readErrorQueue(int fd) {
    if (fd < 0)
        return;
    for (int i = 0; i < 64; ++i) {
        char control[512];
        struct sockaddr_storage name {};
        char data[1];
        struct iovec iov {data, sizeof data};
        struct msghdr message {};
        message.msg_name = &name;
        message.msg_namelen = sizeof name;
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            return;
        for (struct cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            const bool v4 = header->cmsg_level == SOL_IP && header->cmsg_type == IP_RECVERR;
            const bool v6 = header->cmsg_level == SOL_IPV6 && header->cmsg_type == IPV6_RECVERR;
            if (!v4 && !v6)
                continue;
            const auto *error = reinterpret_cast<const struct sock_extended_err *>(CMSG_DATA(header));
            const bool icmp = error->ee_origin == SO_EE_ORIGIN_ICMP || error->ee_origin == SO_EE_ORIGIN_ICMP6;
            if (!icmp || (error->ee_errno != ECONNREFUSED && error->ee_errno != EHOSTUNREACH &&
                          error->ee_errno != ENETUNREACH))
                continue;
            struct sa destination;
            if (sa_set_sa(&destination, reinterpret_cast<const struct sockaddr *>(&name)) != 0)
                continue;
            LibreLog::write(LogLevel::Debug, "An ICMP error came for a datagram to " + printedAddress(&destination));
            const auto reports = unreachableReports(); // a report may change the list
            for (const auto &[owner, report] : reports)
                report(&destination);
        }
    }
}

// libre's read of a SIP UDP socket failed: an ICMP error the system queued (IP_RECVERR).
void onSipSocketError(int, void *) {
    for (const auto &tap : std::list(screenTaps()))
        if (tap.udp && mem_nrefs(tap.helper) > 1) {
            readErrorQueue(udp_sock_fd(tap.udp, AF_INET));
            readErrorQueue(udp_sock_fd(tap.udp, AF_INET6));
        }
}

void logScreenRefusal(const std::string &reason, const char *transport) {
    LibreLog::write(LogLevel::Warning, std::string("A message libre cannot read came over ") + transport + ": " + reason);
}

// A datagram of libre's SIP socket: refused ones are answered to their source and taken.
bool screenDatagram(struct sa *source, struct mbuf *mb, void *arg) {
    auto *tap = static_cast<ScreenTap *>(arg);
    const std::string_view datagram(reinterpret_cast<const char *>(mbuf_buf(mb)), mbuf_get_left(mb));
    // STUN, keep-alives and what is not SIP text are libre's as they come.
    if (datagram.size() <= 4 || static_cast<unsigned char>(datagram.front()) < 0x20)
        return false;
    const auto end = datagram.find("\r\n\r\n");
    std::string head(datagram.substr(0, end == std::string_view::npos ? datagram.size() : end + 4));
    if (end != std::string_view::npos) {
        if (std::string rewritten = rewrittenHead(head); !rewritten.empty()) {
            const std::string body(datagram.substr(end + 4));
            mbuf_rewind(mb);
            mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(rewritten.data()), rewritten.size());
            mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(body.data()), body.size());
            mb->pos = 0;
            head = std::move(rewritten);
        }
    }
    std::string reason;
    const auto verdict = LibrePreDecoder::screen(head, reason);
    if (verdict == LibrePreDecoder::Verdict::Pass)
        return false;
    if (verdict == LibrePreDecoder::Verdict::Refuse) {
        logScreenRefusal(reason, "udp");
        const std::string answer = LibrePreDecoder::refusal(head, reason);
        if (!answer.empty()) {
            struct mbuf *out = mbuf_alloc(answer.size());
            mbuf_write_mem(out, reinterpret_cast<const uint8_t *>(answer.data()), answer.size());
            out->pos = 0;
            udp_send_helper(tap->udp, source, out, static_cast<struct udp_helper *>(tap->helper));
            mem_deref(out);
        }
    }
    return true;
}

// Bytes of a SIP connection, in the clear: whole sound messages (and CRLF keep-alives) go on to
// libre in order; a refused one is answered on the connection and cut out.
bool screenStream(int *err, struct mbuf *mb, bool *, void *arg) {
    auto *tap = static_cast<ScreenTap *>(arg);
    tap->pending.append(reinterpret_cast<const char *>(mbuf_buf(mb)), mbuf_get_left(mb));
    std::string forward;
    size_t at = 0;
    std::string &pending = tap->pending;
    while (at < pending.size()) {
        if (pending[at] == '\r' || pending[at] == '\n') {
            ++tap->lineBreaks;
            forward += pending[at++]; // pings and pongs are libre's
            continue;
        }
        const auto end = pending.find("\r\n\r\n", at);
        if (end == std::string::npos) {
            if (pending.size() - at > kScreenMaxPending) {
                // As libre would do: a head that never ends gives the connection up.
                *err = EOVERFLOW;
                return true;
            }
            break;
        }
        const std::string head = pending.substr(at, end + 4 - at);
        const size_t length = streamDeclaredLength(head);
        if (length > kScreenMaxPending) {
            *err = EOVERFLOW;
            return true;
        }
        if (pending.size() < end + 4 + length)
            break;
        std::string reason;
        const std::string rewritten = rewrittenHead(head);
        const auto verdict = LibrePreDecoder::screen(rewritten.empty() ? head : rewritten, reason);
        if (verdict == LibrePreDecoder::Verdict::Pass && !rewritten.empty()) {
            forward += rewritten;
            forward.append(pending, end + 4, length);
        } else if (verdict == LibrePreDecoder::Verdict::Pass) {
            forward.append(pending, at, end + 4 + length - at);
        } else if (verdict == LibrePreDecoder::Verdict::Refuse) {
            logScreenRefusal(reason, "a connection");
            const std::string answer = LibrePreDecoder::refusal(head, reason);
            if (answer.empty()) {
                *err = EBADMSG; // nothing to answer to: the connection is given up
                return true;
            }
            struct mbuf *out = mbuf_alloc(answer.size());
            mbuf_write_mem(out, reinterpret_cast<const uint8_t *>(answer.data()), answer.size());
            out->pos = 0;
            tcp_send_helper(tap->tcp, out, static_cast<struct tcp_helper *>(tap->helper));
            mem_deref(out);
        }
        at = end + 4 + length;
    }
    pending.erase(0, at);
    if (forward.empty())
        return true;
    mbuf_rewind(mb);
    mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(forward.data()), forward.size());
    mb->pos = 0;
    return false;
}

// peer: the address connected to; null for an accepted connection, whose peer is read now
// (a socket reset later has none to read).
void screenConnection(struct tcp_conn *connection, const struct sa *peer) {
    ScreenTap &tap = screenTaps().emplace_back();
    tap.id = ++s_lastTapId;
    tap.tcp = connection;
    if (peer)
        tap.peer = *peer;
    else
        tcp_conn_peer_get(connection, &tap.peer);
    struct tcp_helper *helper = nullptr;
    if (tcp_register_helper(&helper, connection, kScreenLayer, nullptr, nullptr, &screenStream, &tap) != 0) {
        screenTaps().pop_back();
        LibreLog::write(LogLevel::Warning, "A SIP connection could not be screened");
        return;
    }
    tap.helper = mem_ref(helper);
}

template <typename Function>
Function *libreOwnDefinition(const char *name) {
    return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}
} // namespace

LibrePreDecoder::Binding::Binding() {
    ++t_bindingSipSockets;
}

LibrePreDecoder::Binding::~Binding() {
    --t_bindingSipSockets;
}

bool LibrePreDecoder::inPlace() {
    return dlsym(RTLD_DEFAULT, "tcp_accept") == reinterpret_cast<void *>(&::tcp_accept) &&
           dlsym(RTLD_DEFAULT, "udp_listen") == reinterpret_cast<void *>(&::udp_listen);
}

void LibrePreDecoder::sweep() {
    screenTaps().remove_if([](ScreenTap &tap) {
        if (mem_nrefs(tap.helper) > 1)
            return false;
        mem_deref(tap.helper);
        return true;
    });
}

void LibrePreDecoder::release() {
    for (auto &tap : screenTaps())
        mem_deref(tap.helper);
    screenTaps().clear();
}

uint64_t LibrePreDecoder::connectionTo(const struct sa *peer) {
    // By the address noted when the connection was made: one still connecting, or reset by
    // the peer and not yet closed by libre, has no peer name to ask the socket for.
    for (auto &tap : screenTaps())
        if (tap.tcp && mem_nrefs(tap.helper) > 1 && sa_cmp(&tap.peer, peer, SA_ALL))
            return tap.id;
    return 0;
}

bool LibrePreDecoder::open(uint64_t connection) {
    return openConnection(connection) != nullptr;
}

uint64_t LibrePreDecoder::lineBreaksReceived(uint64_t connection) {
    const ScreenTap *tap = openConnection(connection);
    return tap ? tap->lineBreaks : 0;
}

bool LibrePreDecoder::ping(uint64_t connection) {
    ScreenTap *tap = openConnection(connection);
    if (!tap)
        return false;
    static const uint8_t kPing[] = {'\r', '\n', '\r', '\n'};
    struct mbuf *out = mbuf_alloc(sizeof kPing);
    mbuf_write_mem(out, kPing, sizeof kPing);
    out->pos = 0;
    const int err = tcp_send_helper(tap->tcp, out, static_cast<struct tcp_helper *>(tap->helper));
    mem_deref(out);
    return err == 0;
}

void LibrePreDecoder::shut(uint64_t connection) {
    if (ScreenTap *tap = openConnection(connection))
        ::shutdown(tcp_conn_fd(tap->tcp), SHUT_RDWR);
}

LibrePreDecoder::Verdict LibrePreDecoder::screen(const std::string &head, std::string &reason) {
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = std::string_view(head).substr(0, lineEnd);
    const auto first = line.find(' ');
    const auto last = line.rfind(' ');
    if (line.substr(0, 4) == "SIP/") {
        // A response: libre reads "SIP/2.0 ddd reason"; what else comes is for no transaction.
        const bool sound = line.size() >= 12 && line.substr(0, 8) == "SIP/2.0 " &&
                           std::all_of(line.begin() + 8, line.begin() + 11, [](char c) { return c >= '0' && c <= '9'; }) &&
                           line[11] == ' ';
        return sound ? Verdict::Pass : Verdict::Drop;
    }
    // Request-Line = Method SP Request-URI SP SIP-Version CRLF (RFC 3261 section 25.1).
    const std::string_view method = line.substr(0, first);
    const bool ack = method == "ACK";
    auto refuse = [&](const char *why) {
        reason = why;
        return ack ? Verdict::Drop : Verdict::Refuse;
    };
    if (lineEnd == std::string::npos || first == std::string_view::npos || first == last || method.empty() ||
        !std::all_of(method.begin(), method.end(), isStartLineTokenChar))
        return refuse("Malformed Request-Line");
    const std::string_view uri = line.substr(first + 1, last - first - 1);
    const std::string_view version = line.substr(last + 1);
    if (uri.empty() || uri.find_first_of(" \t") != std::string_view::npos || !isSipVersionText(version, false))
        return refuse("Malformed Request-Line");
    if (!isSipVersionText(version, true))
        return refuse("Version Not Supported");
    // What libre's decoder reads and refuses the whole message for.
    if (const auto via = rawHeaderValue(head, "Via", 'v')) {
        const std::string top = firstViaValue(*via);
        struct pl text = plOfText(top);
        struct sip_via decoded;
        if (sip_via_decode(&decoded, &text) != 0)
            return refuse("Malformed Via");
    }
    for (const auto &[name, compact] : {std::pair<const char *, char>{"From", 'f'}, {"To", 't'}}) {
        if (const auto value = rawHeaderValue(head, name, compact)) {
            struct pl text = plOfText(*value);
            struct sip_addr decoded;
            if (sip_addr_decode(&decoded, &text) != 0)
                return refuse(name == std::string("From") ? "Unreadable From" : "Unreadable To");
        }
    }
    if (const auto cseq = rawHeaderValue(head, "CSeq", '\0')) {
        struct pl text = plOfText(*cseq);
        struct sip_cseq decoded;
        if (sip_cseq_decode(&decoded, &text) != 0)
            return refuse("Bad CSeq");
    }
    return Verdict::Pass;
}

std::string LibrePreDecoder::refusal(const std::string &head, const std::string &reason) {
    // The start line is what could not be read: the headers are read under one that can be.
    const auto lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos)
        return {};
    const auto request = SipMessage::parse("OPTIONS sip:invalid SIP/2.0" + head.substr(lineEnd));
    if (!request || request->header("Via").empty() || request->header("Call-ID").empty() ||
        request->header("CSeq").empty() || request->header("From").empty() || request->header("To").empty())
        return {};
    const int code = reason == "Version Not Supported" ? 505 : 400;
    return SipMessage::response(*request, code, reason, randomHex(10)).toString();
}

std::string LibrePreDecoder::readableHead(const std::string &head) {
    std::string out = head;
    bool changed = false;
    for (const auto &[name, compact] : {std::pair<const char *, char>{"From", 'f'}, {"To", 't'}}) {
        const auto line = findHeaderLine(out, name, compact);
        if (!line)
            continue;
        std::string value = out.substr(line->valueStart, line->end - line->valueStart);
        const auto begin = value.find_first_not_of(" \t\r\n");
        if (begin == std::string::npos)
            continue;
        value = value.substr(begin, value.find_last_not_of(" \t\r\n") - begin + 1);
        struct pl text = plOfText(value);
        struct sip_addr decoded;
        if (sip_addr_decode(&decoded, &text) == 0)
            continue;
        const std::string standIn = standInFor(value);
        if (standIn.empty())
            continue;
        out = out.substr(0, line->start) + name + ": " + standIn + "\r\n" + carrierPrefix() + name + ": " + value +
              out.substr(line->end);
        changed = true;
    }
    return changed ? out : std::string();
}

std::string LibrePreDecoder::carriedHeader(const std::string &name) {
    const std::string &prefix = carrierPrefix();
    if (name.size() <= prefix.size() || lowerAscii(name.substr(0, prefix.size())) != lowerAscii(prefix))
        return {};
    const std::string rest = name.substr(prefix.size());
    return rest == "From" || rest == "To" ? rest : std::string();
}

void LibrePreDecoder::setUnreachableReport(const void *owner, UnreachableReport report) {
    auto &list = unreachableReports();
    list.remove_if([owner](const auto &entry) { return entry.first == owner; });
    if (report)
        list.emplace_back(owner, std::move(report));
}

void LibrePreDecoder::setHeadRewrite(const void *owner, HeadRewrite rewrite) {
    auto &list = headRewrites();
    list.remove_if([owner](const auto &entry) { return entry.first == owner; });
    if (rewrite)
        list.emplace_back(owner, std::move(rewrite));
}

std::string LibrePreDecoder::withHeaderValue(const std::string &head, const std::string &name, char compact,
                                             const std::string &value) {
    const auto line = findHeaderLine(head, name, compact);
    if (!line)
        return {};
    return head.substr(0, line->valueStart) + ' ' + value + head.substr(line->end);
}

} // namespace tavrel

namespace tavrel {
namespace {
// A SIP message goes out in several writes (TLS records), and the peer's answer waits for all
// of them: with Nagle's algorithm each write after the first waits for the peer's acknowledgement
// of the one before, which the peer delays by up to 40 ms. A challenged INVITE over TLS waited
// so at every call. The connections carry signalling only: each write goes out at once.
void sendWritesAtOnce(struct tcp_conn *connection) {
    const int fd = tcp_conn_fd(connection);
    const int on = 1;
    if (fd >= 0 && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        LibreLog::write(LogLevel::Warning, "A SIP connection keeps Nagle's wait: TCP_NODELAY was refused");
}
} // namespace
} // namespace tavrel

// libre's own entry points, reached before libre's definitions (see the header): each calls
// libre's and puts the screen on what it made.
extern "C" {

int tcp_accept(struct tcp_conn **tcp, struct tcp_sock *ts, tcp_estab_h *eh, tcp_recv_h *rh, tcp_close_h *ch,
               void *arg) {
    static auto *const libre = tavrel::libreOwnDefinition<decltype(::tcp_accept)>("tcp_accept");
    const int err = libre(tcp, ts, eh, rh, ch, arg);
    if (!err && tcp && *tcp) {
        tavrel::sendWritesAtOnce(*tcp);
        tavrel::screenConnection(*tcp, nullptr);
    }
    return err;
}

int tcp_connect(struct tcp_conn **tcp, const struct sa *peer, tcp_estab_h *eh, tcp_recv_h *rh, tcp_close_h *ch,
                void *arg) {
    static auto *const libre = tavrel::libreOwnDefinition<decltype(::tcp_connect)>("tcp_connect");
    const int err = libre(tcp, peer, eh, rh, ch, arg);
    if (!err && tcp && *tcp) {
        tavrel::sendWritesAtOnce(*tcp);
        tavrel::screenConnection(*tcp, peer);
    }
    return err;
}

int udp_listen(struct udp_sock **usp, const struct sa *local, udp_recv_h *rh, void *arg) {
    static auto *const libre = tavrel::libreOwnDefinition<decltype(::udp_listen)>("udp_listen");
    const int err = libre(usp, local, rh, arg);
    if (err || !usp || !*usp || tavrel::t_bindingSipSockets == 0)
        return err;
    tavrel::ScreenTap &tap = tavrel::screenTaps().emplace_back();
    tap.udp = *usp;
    struct udp_helper *helper = nullptr;
    if (udp_register_helper(&helper, *usp, tavrel::kScreenLayer, nullptr, &tavrel::screenDatagram, &tap) != 0) {
        tavrel::screenTaps().pop_back();
        tavrel::LibreLog::write(tavrel::LogLevel::Warning, "The SIP UDP socket could not be screened");
        return err;
    }
    tap.helper = mem_ref(helper);
    // ICMP errors for what the socket sends are queued for it (ip(7), IP_RECVERR) and end
    // libre's next read, which hands them to the error handler.
    const int on = 1;
    if (const int fd = udp_sock_fd(*usp, AF_INET); fd >= 0)
        setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    if (const int fd = udp_sock_fd(*usp, AF_INET6); fd >= 0)
        setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
    udp_error_handler_set(*usp, &tavrel::onSipSocketError);
    return err;
}

} // extern "C"
