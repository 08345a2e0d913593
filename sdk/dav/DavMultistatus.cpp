// A WebDAV multi-status answer.
#include "sdk/dav/DavMultistatus.h"

#include <QXmlStreamReader>

namespace tavrel {

namespace {
// Elements are matched by namespace URI, not prefix, so D:href and d:href are equal once both
// prefixes are bound to this URI.
const QString kDav = QStringLiteral("DAV:");
const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// Looks only at the second word: "HTTP/1.1 204 No Content" gives "204" and passes, while a 404
// fails. An empty line has no parts and counts as not 2xx.
bool is2xx(const QString &statusLine) {
    // "HTTP/1.1 200 OK"
    const QStringList parts = statusLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() >= 2 && parts.at(1).startsWith(QLatin1Char('2'));
}

// The text of the first DAV:href inside the element the reader stands on.
QString innerHref(QXmlStreamReader &xml) {
    QString href;
    // Counts the open elements, starting with the container itself, so the loop ends on the
    // container's own end tag and the caller can carry on from there.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (href.isEmpty() && xml.namespaceUri() == kDav && xml.name() == QLatin1String("href")) {
                href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                // readElementText has already consumed the end tag of the href, so the loop will
                // never see it and the level is given back here. For a container with one href the
                // depth runs 1, 2, 1, 0.
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return href;
}

// Reads one DAV:propstat; its properties go into the resource only when its status is 2xx.
void readPropstat(QXmlStreamReader &xml, DavResource &resource) {
    // Properties wait in a scratch resource because the status may come after them in the
    // propstat.
    DavResource props;
    QString status;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        ++depth;
        const bool dav = xml.namespaceUri() == kDav;
        const bool card = xml.namespaceUri() == kCardDav;
        const auto name = xml.name();
        if (dav && name == QLatin1String("status")) {
            status = xml.readElementText(QXmlStreamReader::SkipChildElements);
            // Each branch that reads an element through to its end must lower the depth itself;
            // otherwise the loop would run past the propstat and swallow what follows.
            --depth;
        } else if (dav && name == QLatin1String("collection")) {
            // The flag branches stay on the start tag, so the matching end tag is counted by the
            // loop as usual.
            props.isCollection = true;
        } else if (card && name == QLatin1String("addressbook")) {
            props.isAddressBook = true;
        } else if (dav && name == QLatin1String("getetag")) {
            props.etag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            --depth;
        } else if (dav && name == QLatin1String("displayname")) {
            props.displayName = xml.readElementText(QXmlStreamReader::SkipChildElements);
            --depth;
        } else if (dav && name == QLatin1String("current-user-principal")) {
            props.principalHref = innerHref(xml);
            --depth;
        } else if (card && name == QLatin1String("addressbook-home-set")) {
            props.addressBookHomeHref = innerHref(xml);
            --depth;
        } else if (card && name == QLatin1String("address-data")) {
            props.addressData = xml.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
            --depth;
        }
    }
    // A propstat without a status leaves the string empty and is dropped as well.
    if (!is2xx(status))
        return;
    // A response may hold several propstats, so flags are only ever raised and empty values never
    // overwrite what an earlier one supplied.
    resource.isCollection = resource.isCollection || props.isCollection;
    resource.isAddressBook = resource.isAddressBook || props.isAddressBook;
    if (!props.etag.isEmpty())
        resource.etag = props.etag;
    if (!props.displayName.isEmpty())
        resource.displayName = props.displayName;
    if (!props.principalHref.isEmpty())
        resource.principalHref = props.principalHref;
    if (!props.addressBookHomeHref.isEmpty())
        resource.addressBookHomeHref = props.addressBookHomeHref;
    if (!props.addressData.isEmpty())
        resource.addressData = props.addressData;
}
} // namespace

std::optional<std::vector<DavResource>> DavMultistatus::parse(const QByteArray &body, size_t maxResponses) {
    QXmlStreamReader xml(body);
    std::vector<DavResource> resources;
    bool sawMultistatus = false;
    std::optional<DavResource> current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.namespaceUri() != kDav)
                continue;
            const auto name = xml.name();
            if (name == QLatin1String("multistatus")) {
                sawMultistatus = true;
            } else if (name == QLatin1String("response") && sawMultistatus) {
                // Checked before a response is opened: with a limit of 2 and two stored, the third
                // start tag refuses the body. Responses dropped for lack of an href do not count.
                if (resources.size() >= maxResponses)
                    return std::nullopt;
                current = DavResource{};
            } else if (current && name == QLatin1String("href") && current->href.isEmpty()) {
                current->href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (current && name == QLatin1String("status")) {
                current->found = is2xx(xml.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (current && name == QLatin1String("propstat")) {
                readPropstat(xml, *current);
            }
        } else if (xml.isEndElement() && current && xml.namespaceUri() == kDav &&
                   xml.name() == QLatin1String("response")) {
            // A response without an href names no resource and is left out.
            if (!current->href.isEmpty())
                resources.push_back(std::move(*current));
            current.reset();
        }
    }
    // A read error also ends the inner loops, so a truncated body arrives here and its partial
    // list is discarded.
    if (xml.hasError() || !sawMultistatus)
        return std::nullopt;
    return resources;
}

} // namespace tavrel
