// Conference state documents (RFC 4575) a simulated focus hands the SDK, written by hand here; any thread.
#pragma once

#include <string>

// The texts are built from the RFC's elements, never from the client's own reader, so that a
// test checks the client against the format rather than against itself. Speaking and the
// shared screen use the SDK's extension namespace (prefix x).
namespace FocusDocuments {

// description: a <conference-description>, placed before the users as the schema orders them.
inline std::string document(unsigned long version, const std::string &state, const std::string &users,
                            const std::string &description = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<conference-info xmlns=\"urn:ietf:params:xml:ns:conference-info\""
           " xmlns:x=\"urn:tavrel:params:xml:ns:conference-info-ext\""
           " entity=\"sip:conf-1@focus.example.org\" state=\"" +
           state + "\" version=\"" + std::to_string(version) + "\">" + description + "<users>" + users +
           "</users></conference-info>";
}

// The description of a conference whose chat room is at the address (RFC 4575 <service-uris>,
// the purpose "chat"), with its subject when one is given.
inline std::string chatRoomAt(const std::string &uri, const std::string &subject = {}) {
    return "<conference-description>" + (subject.empty() ? std::string() : "<subject>" + subject + "</subject>") +
           "<service-uris><entry><uri>" + uri + "</uri><purpose>chat</purpose></entry></service-uris></conference-description>";
}

inline std::string subjectOnly(const std::string &subject) {
    return "<conference-description><subject>" + subject + "</subject></conference-description>";
}

// A user of the conference: its entity is the SIP address of the person.
inline std::string user(const std::string &entity, const std::string &inner, const std::string &state = "full") {
    return "<user entity=\"" + entity + "\" state=\"" + state + "\">" + inner + "</user>";
}

inline std::string admin() { return "<roles><entry>admin</entry></roles>"; }

// A device of a user; extra goes inside the endpoint (speaking, media).
inline std::string endpoint(const std::string &entity, const std::string &status = "connected",
                            const std::string &extra = {}, const std::string &state = "full") {
    return "<endpoint entity=\"" + entity + "\" state=\"" + state + "\"><status>" + status + "</status>" + extra +
           "</endpoint>";
}

inline std::string speaking(bool on) { return std::string("<x:speaking>") + (on ? "true" : "false") + "</x:speaking>"; }

// The endpoint shares its screen: a video medium labelled "slides" that it sends.
inline std::string sharedScreen() {
    return "<media id=\"9\"><type>video</type><label>slides</label><status>sendonly</status></media>";
}

// A remote person with one device at pc.example.org.
inline std::string person(const std::string &name, const std::string &extra = {}, const std::string &roles = {}) {
    return user("sip:" + name + "@example.com", roles + endpoint("sip:" + name + "@pc.example.org", "connected", extra));
}

} // namespace FocusDocuments
