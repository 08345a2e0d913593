// Screens what peers send before libre's SIP decoder reads it; libre's loop thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct sa;

namespace tavrel {

// libre 1.1.0's decoder cannot say "400" for a message it cannot read, and some it cannot read
// stall a whole connection: a start line its pattern does not match (doubled blanks) makes it
// wait for more bytes, up to 8 KB or the 900 s idle time, and every later message on that
// connection waits behind it; a From or To whose URI it cannot read (an http: one, which RFC
// 3261 allows) or a top Via it cannot read is dropped over UDP and closes a TCP connection. A
// helper of libre's own socket API sits on each SIP socket and connection, below the decoder
// and above TLS: every message is framed here first; a From or To of another absolute URI is
// made readable (readableHead), and any other message the decoder would choke on is answered
// 400 from what can be read (its Via, From, To, Call-ID and CSeq) and never handed to libre;
// the messages after it are. The engine may rewrite a request's header part here too
// (setHeadRewrite), and hears of the ICMP errors of the SIP UDP sockets (setUnreachableReport).
//
// libre 1.1.0 lets no caller reach the sockets and connections of its SIP transport, so the
// engine takes them where libre makes them: this file defines libre's tcp_accept, tcp_connect
// and udp_listen, which libre's own calls reach first (they go through the dynamic symbol
// table), calls libre's definitions and puts the helper on what they made. A UDP socket gets it
// only while the engine binds its SIP transports (bind()); the media sockets never do.
class LibrePreDecoder {
public:
    // Under the loop lock: the UDP sockets libre makes until the scope ends are SIP ones.
    class Binding {
    public:
        Binding();
        ~Binding();
        Binding(const Binding &) = delete;
        Binding &operator=(const Binding &) = delete;
    };

    // Whether libre's calls reach the definitions here (they do unless another library
    // before ours defines the same names); the engine logs it once when not.
    static bool inPlace();
    // Under the loop lock: forgets the helpers of sockets and connections libre has closed.
    static void sweep();
    // Once libre's loop thread has ended, before libre closes: drops the hold on every helper
    // still listed. A connection libre frees after the last engine's last sweep (one still
    // closing when its SIP stack went) would otherwise leave its helper held here for good.
    static void release();

    // The connections screened, for the flow keep-alive of RFC 5626 section 4.4.1 when it has to
    // be shorter than libre's (which raises any interval below 20 s): under the loop lock.
    // The connection to the peer address (an id; 0 when none is screened).
    static uint64_t connectionTo(const struct sa *peer);
    // Whether the connection is still open.
    static bool open(uint64_t connection);
    // How many CR or LF bytes came on it outside messages so far (pongs, the peer's pings).
    static uint64_t lineBreaksReceived(uint64_t connection);
    // Sends a CRLF ping on it; false when it is gone or the send failed.
    static bool ping(uint64_t connection);
    // Ends the connection (libre sees it closed and gives it up).
    static void shut(uint64_t connection);

    enum class Verdict {
        Pass,   // the decoder reads it
        Refuse, // answered 400 with the reason, not handed on
        Drop    // a response or an ACK libre could not read: not handed on, not answered
    };
    // What becomes of a message whose header part (up to and with the blank line) is head;
    // reason is the 400's phrase. The start line must follow RFC 3261 section 25.1 (a single
    // blank between its parts, none at the end); From, To and the top Via must be what libre's
    // own decoder reads.
    static Verdict screen(const std::string &head, std::string &reason);
    // The 400 answering the head, with its Via, From, To, Call-ID and CSeq; empty when those
    // cannot be read.
    static std::string refusal(const std::string &head, const std::string &reason);

    // A From or To whose URI is of a scheme libre's decoder cannot read, though RFC 3261
    // allows any absolute URI there (an http: From, RFC 4475 section 3.3.4), is handed to
    // libre as a stand-in it reads, and the value as it came follows under a header name of
    // this process's own: head is the message's header part; empty when nothing changes.
    static std::string readableHead(const std::string &head);
    // The header ("From" or "To") whose value as it came a header of that name carries; empty
    // for any other name. The engine puts the value back before the core reads the message.
    static std::string carriedHeader(const std::string &name);

    // Under the loop lock: a step of the engine's that may rewrite the header part of each
    // request before libre reads it (empty: as it is). One per owner; null removes it.
    using HeadRewrite = std::function<std::string(const std::string &head)>;
    static void setHeadRewrite(const void *owner, HeadRewrite rewrite);
    // Under the loop lock: told of each destination an ICMP error came back for (port or host
    // unreachable) after a datagram of a SIP UDP socket went there; one per owner, null removes
    // it. libre's sockets leave such errors unread (RFC 3261 section 18.4 makes them a
    // transport failure): the SIP ones ask the system for them, and they are read here.
    using UnreachableReport = std::function<void(const struct sa *destination)>;
    static void setUnreachableReport(const void *owner, UnreachableReport report);
    // The header part with the first header of that name (long or compact) given the value;
    // empty when it has none.
    static std::string withHeaderValue(const std::string &head, const std::string &name, char compact,
                                       const std::string &value);
};

} // namespace tavrel
