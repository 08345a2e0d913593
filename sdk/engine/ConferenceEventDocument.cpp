/*
 * Reads a conference-info XML document into a ConferenceEventDocument, or refuses it as a whole.
 * The reader walks the XML once: children() steps through an element with nextStart() and hands
 * each child to a function that must consume it through its end tag, by text(), skip() or a nested
 * children(). A false from any of them travels up to read(), which then returns nothing, so no
 * half-read document gets out. Unknown elements are skipped, but they still count towards the
 * limits on elements and depth.
 */
#include "sdk/engine/ConferenceEventDocument.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace tavrel {

namespace {

using Doc = ConferenceEventDocument;

// Trims the text and cuts it to the byte limit without splitting a character. Bytes of the form
// 10xxxxxx continue a UTF-8 character, so the cut moves back until it stands on a first byte. If
// the limit falls between the two bytes of "é" (C3 A9), the byte at the cut is A9, the cut steps
// back to C3 and the whole letter is dropped.
std::string conferenceInfoText(const QString &text) {
    QByteArray utf8 = text.trimmed().toUtf8();
    if (size_t(utf8.size()) > Doc::kMaxTextBytes) {
        qsizetype cut = qsizetype(Doc::kMaxTextBytes);
        while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    return utf8.toStdString();
}

// A small recursive-descent reader over the stream: each function is entered at a start
// element and returns after its end element, or false when the document is refused.
class ConferenceInfoReader {
public:
    // The bytes are not copied, so the body must outlive the reader; parse() keeps to this by
    // finishing the read within one expression.
    explicit ConferenceInfoReader(const std::string &body)
        : m_xml(QByteArray::fromRawData(body.data(), qsizetype(body.size()))) {}

    std::optional<Doc> read() {
        if (!nextStart(0))
            return std::nullopt;
        if (!isOurs("conference-info"))
            return std::nullopt;
        Doc doc;
        // Attributes belong to the start tag the reader stands on, so here, as for users,
        // endpoints and media, they are taken before any child is read.
        const auto attributes = m_xml.attributes();
        doc.entity = conferenceInfoText(attributes.value(QStringLiteral("entity")).toString());
        bool ok = false;
        const auto versionText = attributes.value(QStringLiteral("version"));
        doc.version = versionText.toULong(&ok);
        // An entity and a numeric version are required; a missing version converts with ok false
        // and refuses the document.
        if (doc.entity.empty() || !ok)
            return std::nullopt;
        auto part = partOf(attributes);
        // A state of "deleted" is accepted on a user or an endpoint, but not on the document
        // itself.
        if (!part || *part == Doc::Part::Deleted)
            return std::nullopt;
        doc.part = *part;
        if (!children(1, [&](int depth) { return conferenceChild(doc, depth); }))
            return std::nullopt;
        // Nothing may follow the root but comments and blanks.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::DTD ||
                token == QXmlStreamReader::EntityReference)
                return std::nullopt;
        }
        if (m_xml.hasError())
            return std::nullopt;
        return doc;
    }

private:
    bool isOurs(const char *name) const {
        return m_xml.namespaceUri() == QLatin1String(Doc::kNamespace) && m_xml.name() == QLatin1String(name);
    }
    bool isExtension(const char *name) const {
        return m_xml.namespaceUri() == QLatin1String(Doc::kExtensionNamespace) && m_xml.name() == QLatin1String(name);
    }

    // A missing state means full; an unknown one gives nullopt, on which the callers refuse the
    // document.
    static std::optional<Doc::Part> partOf(const QXmlStreamAttributes &attributes) {
        if (!attributes.hasAttribute(QStringLiteral("state")))
            return Doc::Part::Full;
        const auto state = attributes.value(QStringLiteral("state"));
        if (state == QLatin1String("full"))
            return Doc::Part::Full;
        if (state == QLatin1String("partial"))
            return Doc::Part::Partial;
        if (state == QLatin1String("deleted"))
            return Doc::Part::Deleted;
        return std::nullopt;
    }

    // Reads to the next start element (true) or the end of the current element (false, with
    // m_ended set). Refuses document types, entities and past the bounds.
    bool nextStart(int depth) {
        m_ended = false;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                m_refused = true;
                return false;
            }
            if (token == QXmlStreamReader::StartElement) {
                // The depth passed in is that of the parent, 0 for the root. Were the limit 3,
                // root, child and grandchild would pass with 0, 1 and 2, and a fourth level would
                // be refused. The element count runs over the whole document.
                if (++m_elements > Doc::kMaxElements || depth >= Doc::kMaxDepth) {
                    m_refused = true;
                    return false;
                }
                return true;
            }
            if (token == QXmlStreamReader::EndElement) {
                m_ended = true;
                return false;
            }
        }
        // The input ran out or broke before the current element was closed.
        m_refused = true;
        return false;
    }

    // Calls child for every child element of the current one; child must consume the child's
    // end. True once the current element's end is reached.
    template <typename Fn>
    bool children(int depth, Fn child) {
        for (;;) {
            if (!nextStart(depth))
                return m_ended && !m_refused && !m_xml.hasError();
            if (!child(depth + 1))
                return false;
        }
    }

    // The recursion cannot run away on deeply nested input, because nextStart() refuses anything
    // past the depth limit.
    bool skip(int depth) {
        return children(depth, [&](int d) { return skip(d); });
    }

    // Reads through the end tag, as children() requires, and leaves the output untouched on
    // failure. Overlong text is shortened, not refused.
    bool text(std::string &out) {
        // The element's text; child elements inside are an error for these simple types.
        const QString value = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            return false;
        out = conferenceInfoText(value);
        return true;
    }

    bool conferenceChild(Doc &doc, int depth) {
        if (isOurs("conference-description"))
            return children(depth, [&](int d) {
                if (isOurs("subject")) {
                    std::string subject;
                    if (!text(subject))
                        return false;
                    doc.subject = subject;
                    return true;
                }
                if (isOurs("service-uris"))
                    return readServiceUris(doc, d);
                return skip(d);
            });
        if (isOurs("users")) {
            // Set even for an empty users element, which makes an empty list distinguishable from
            // one that was not sent.
            doc.usersGiven = true;
            return children(depth, [&](int d) {
                if (!isOurs("user"))
                    return skip(d);
                // One user too many refuses the whole document, so a caller never takes a
                // shortened list for a complete one.
                if (doc.users.size() >= Doc::kMaxUsers)
                    return false;
                Doc::User user;
                if (!readUser(user, d))
                    return false;
                doc.users.push_back(std::move(user));
                return true;
            });
        }
        return skip(depth);
    }

    // The <service-uris> of the description (section 5.3.3): the first entry whose purpose is
    // "chat" names the conference's chat room; an element without one says there is none.
    bool readServiceUris(Doc &doc, int depth) {
        std::string room;
        if (!children(depth, [&](int d) {
                if (!isOurs("entry"))
                    return skip(d);
                std::string uri, purpose;
                if (!children(d, [&](int dd) {
                        std::string *field = isOurs("uri") ? &uri : isOurs("purpose") ? &purpose : nullptr;
                        return field ? text(*field) : skip(dd);
                    }))
                    return false;
                // Decided only after the entry has been read to its end, so uri and purpose may
                // come in either order. Of two chat entries with addresses a and b, a is kept.
                if (room.empty() && purpose == Doc::kChatPurpose)
                    room = uri;
                return true;
            }))
            return false;
        // Assigned even when no chat entry was found, since the element being there without one is
        // itself information.
        doc.chatRoom = room;
        return true;
    }

    bool readUser(Doc::User &user, int depth) {
        const auto attributes = m_xml.attributes();
        user.entity = conferenceInfoText(attributes.value(QStringLiteral("entity")).toString());
        auto part = partOf(attributes);
        if (user.entity.empty() || !part)
            return false;
        user.part = *part;
        return children(depth, [&](int d) {
            if (isOurs("display-text")) {
                std::string value;
                if (!text(value))
                    return false;
                user.displayText = value;
                return true;
            }
            if (isOurs("roles")) {
                // Collected apart and then assigned, so a second roles element replaces the first
                // and does not add to it.
                std::vector<std::string> roles;
                if (!children(d, [&](int dd) {
                        if (!isOurs("entry"))
                            return skip(dd);
                        std::string role;
                        if (!text(role))
                            return false;
                        // Roles past the sixteenth are read and dropped; unlike too many users,
                        // endpoints or media, they do not refuse the document.
                        if (roles.size() < 16)
                            roles.push_back(role);
                        return true;
                    }))
                    return false;
                user.roles = roles;
                return true;
            }
            if (isOurs("endpoint")) {
                if (user.endpoints.size() >= Doc::kMaxEndpoints)
                    return false;
                Doc::Endpoint endpoint;
                if (!readEndpoint(endpoint, d))
                    return false;
                user.endpoints.push_back(std::move(endpoint));
                return true;
            }
            return skip(d);
        });
    }

    bool readEndpoint(Doc::Endpoint &endpoint, int depth) {
        const auto attributes = m_xml.attributes();
        endpoint.entity = conferenceInfoText(attributes.value(QStringLiteral("entity")).toString());
        auto part = partOf(attributes);
        // As with a user, an endpoint without an entity cannot be identified and refuses the
        // document.
        if (endpoint.entity.empty() || !part)
            return false;
        endpoint.part = *part;
        return children(depth, [&](int d) {
            if (isOurs("display-text")) {
                std::string value;
                if (!text(value))
                    return false;
                endpoint.displayText = value;
                return true;
            }
            if (isOurs("status")) {
                std::string value;
                if (!text(value))
                    return false;
                endpoint.status = value;
                return true;
            }
            if (isExtension("speaking")) {
                std::string value;
                if (!text(value))
                    return false;
                // Only the exact text "false" means not speaking; an empty element counts as
                // speaking.
                endpoint.speaking = value != "false";
                return true;
            }
            if (isOurs("media")) {
                endpoint.mediaGiven = true;
                if (endpoint.media.size() >= Doc::kMaxMedia)
                    return false;
                Doc::Media media;
                // Unlike an entity, the id may be missing and is then left empty.
                media.id = conferenceInfoText(m_xml.attributes().value(QStringLiteral("id")).toString());
                if (!children(d, [&](int dd) {
                        std::string *field = isOurs("type")     ? &media.type
                                             : isOurs("label")  ? &media.label
                                             : isOurs("status") ? &media.status
                                                                : nullptr;
                        // Pointing at the target field lets one call read all three; a null
                        // pointer sends any other element to skip().
                        return field ? text(*field) : skip(dd);
                    }))
                    return false;
                endpoint.media.push_back(std::move(media));
                return true;
            }
            return skip(d);
        });
    }

    QXmlStreamReader m_xml;
    int m_elements = 0;
    // Valid only right after nextStart(), which clears it on entry.
    bool m_ended = false;
    // Never cleared once set, so a refusal deep in the document also fails every enclosing
    // children() call.
    bool m_refused = false;
};

} // namespace

std::optional<ConferenceEventDocument> ConferenceEventDocument::parse(const std::string &body) {
    // The size is checked before the XML reader sees any of the body.
    if (body.empty() || body.size() > kMaxBytes)
        return std::nullopt;
    return ConferenceInfoReader(body).read();
}

} // namespace tavrel
