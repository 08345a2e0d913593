// One SIP request or response as the engines exchange it with the core; SDK thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

class Address;

class SipMessage {
public:
    static SipMessage request(const std::string &method, const std::string &requestUri);
    // A response to the request: Via, From, To, Call-ID and CSeq copied; toTag is added to To
    // when To has no tag yet.
    static SipMessage response(const SipMessage &request, int code, const std::string &phrase,
                               const std::string &toTag = {});
    // Parses the text form; nullopt when the start line or a header line is malformed. Folded
    // header lines are joined with one space.
    static std::optional<SipMessage> parse(const std::string &text);

    bool isRequest() const { return m_request; }
    std::string method() const { return m_method; }
    std::string requestUri() const { return m_requestUri; }
    int statusCode() const { return m_code; }
    std::string reasonPhrase() const { return m_phrase; }

    // Header names compare without case; every compact form (RFC 3261 section 7.3.3: c e f i k
    // l m s t v, and o u r b x of the extensions) is accepted as its long name.
    std::string header(const std::string &name) const;
    std::vector<std::string> headers(const std::string &name) const;
    // The values of a header that lists several (Contact, Route, Record-Route): split at the
    // commas outside quotes and angle brackets, leading blanks dropped, empty values left out.
    static std::vector<std::string> listValues(const std::string &header);
    // A From or To value as an address; null when it does not parse. Without angle brackets
    // every parameter after the URI is the header's, not the URI's (RFC 3261 section 20.10).
    static std::shared_ptr<Address> headerAddress(const std::string &value);
    // The tag parameter of a From or To value; empty when it has none or does not parse.
    static std::string tagOf(const std::string &value);
    // Every header in order, names as received.
    const std::vector<std::pair<std::string, std::string>> &allHeaders() const { return m_headers; }
    void addHeader(const std::string &name, const std::string &value);
    void setHeader(const std::string &name, const std::string &value);
    void removeHeader(const std::string &name);
    std::string body() const { return m_body; }
    void setBody(const std::string &body) { m_body = body; }

    int cseqNumber() const;
    std::string cseqMethod() const;
    std::string callId() const { return header("Call-ID"); }

    // The wire text: start line, headers in order, Content-Length, blank line, body.
    std::string toString() const;

private:
    bool m_request = true;
    std::string m_method, m_requestUri, m_phrase, m_body;
    int m_code = 0;
    std::vector<std::pair<std::string, std::string>> m_headers;
};

} // namespace tavrel
