// A WebDAV multi-status answer (RFC 4918, CardDAV's RFC 6352) read into its responses; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrel {

// One response of a multi-status body: the resource's href and the properties found for it
// with a 2xx property status (a property reported 404 counts as absent).
struct DavResource {
    QString href;
    bool found = true;           // false when the response's own status is not 2xx
    bool isCollection = false;   // resourcetype holds DAV:collection
    bool isAddressBook = false;  // resourcetype holds CARDDAV:addressbook
    QString etag;
    QString principalHref;       // current-user-principal
    QString addressBookHomeHref; // CARDDAV:addressbook-home-set
    QString displayName;
    QByteArray addressData;      // CARDDAV:address-data (the vCard text)
};

class DavMultistatus {
public:
    // The responses of the body, in order; nullopt when it is no well-formed multistatus.
    // At most maxResponses are read: a larger answer is refused as a whole.
    static std::optional<std::vector<DavResource>> parse(const QByteArray &body, size_t maxResponses);
};

} // namespace tavrel
