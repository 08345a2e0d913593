// One synchronisation of a CardDAV address book.
#include "sdk/dav/CardDavSync.h"

#include "sdk/AuthInfo.h"
#include "sdk/FriendList.h"
#include "sdk/LoggingService.h"
#include "sdk/Vcard.h"
#include "sdk/engine/DigestAuth.h"
#include "sdk/engine/RandomToken.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>

#include <algorithm>
#include <set>

namespace tavrel {

namespace {
// Qt counts this from the last bytes moved, not from the start, so a long answer that keeps
// arriving is not cut off.
constexpr int DavTransferTimeoutMs = 30000;
// Discovery follows at most this many principals and homes before it gives up.
constexpr int DavMaxDiscoveryHops = 4;

void davLog(LogLevel level, const std::string &message) {
    LoggingService::get()->write("tavrel", level, "CardDAV: " + message);
}

// One body serves both discovery steps. At depth 0 the answer names the principal and the home of
// the address asked; at depth 1 it gives the type of each collection below the home.
const QByteArray kDiscoveryBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><d:current-user-principal/><c:addressbook-home-set/>"
    "</d:prop></d:propfind>";
// Asks for entity tags without card text, so a card whose tag is unchanged costs no download.
const QByteArray kMembersBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/></d:prop></d:propfind>";

// The hrefs go into XML text, so they are escaped: "/a&b.vcf" becomes "/a&amp;b.vcf". Left as it
// is, one ampersand would make the whole body malformed.
QByteArray multigetBody(const std::vector<QString> &hrefs) {
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                      "<d:prop><d:getetag/><c:address-data/></d:prop>";
    for (const auto &href : hrefs)
        body += "<d:href>" + href.toHtmlEscaped().toUtf8() + "</d:href>";
    return body + "</c:addressbook-multiget>";
}

// The realm of a Basic or Digest challenge.
std::string davChallengeRealm(const QByteArray &challenge) {
    // Compiled once and kept. A challenge such as Digest realm="Contacts", nonce="x" gives
    // Contacts; one without a quoted realm gives an empty string, which is still passed to the
    // credential lookup.
    static const QRegularExpression realm(QStringLiteral("realm=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    const auto match = realm.match(QString::fromUtf8(challenge));
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

// The contact's display name: the card's full name, else its given and family name, else its
// first SIP address.
std::string cardName(const Vcard &card) {
    if (!card.getFullName().empty())
        return card.getFullName();
    std::string name = card.getGivenName();
    // The space is added only between two parts: "Ana" and "Lima" give "Ana Lima", while a family
    // name alone gives "Lima" without a leading space.
    if (!card.getFamilyName().empty())
        name += (name.empty() ? "" : " ") + card.getFamilyName();
    if (name.empty() && !card.getSipAddresses().empty())
        name = card.getSipAddresses().front();
    return name;
}

// The contact holds what the card says: name, card, SIP addresses and numbers.
void fillFromCard(Friend &contact, const std::shared_ptr<Vcard> &card, const std::string &href, const std::string &etag) {
    contact.edit();
    contact.setName(cardName(*card));
    contact.setVcard(card);
    // The card replaces the old entries and is not merged with them. Without these removals, a
    // number deleted on the server would stay in the contact.
    for (const auto &address : contact.getAddresses())
        contact.removeAddress(address);
    for (const auto &number : contact.getPhoneNumbers())
        contact.removePhoneNumber(number);
    for (const auto &text : card->getSipAddresses()) {
        // An address that does not parse is left out, and the rest of the card still counts.
        if (const auto address = Address::parse(text))
            contact.addAddress(address);
    }
    for (const auto &number : card->getPhoneNumbers())
        contact.addPhoneNumber(number);
    // listMembers() compares this href and tag with the server's listing in the next run, and
    // apply() finds the contact by the href.
    contact.setRemoteCard(href, etag);
    contact.done();
}
} // namespace

CardDavSync::CardDavSync(std::weak_ptr<FriendList> list, std::string userAgent, Credentials credentials,
                         Finished finished)
    : m_list(std::move(list)), m_userAgent(std::move(userAgent)), m_credentials(std::move(credentials)),
      m_finished(std::move(finished)) {}

CardDavSync::~CardDavSync() {
    // abort() emits finished() before it returns, so the handlers are disconnected first.
    // Otherwise onReply() would run on an object that is being destroyed.
    if (QNetworkReply *reply = std::exchange(m_reply, nullptr)) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

// An address with user:password@ in it is refused too, since credentials come from the lookup by
// realm and not from the address.
bool CardDavSync::usableAddress(const QUrl &url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

void CardDavSync::start() {
    const auto list = m_list.lock();
    if (!list)
        return;
    const QUrl url(QString::fromStdString(list->getUri()), QUrl::StrictMode);
    if (!usableAddress(url)) {
        fail(list->getUri().empty() ? "No server address" : "Only https address books without credentials in the address are synchronized");
        return;
    }
    // Scheme, host and port are all that remain. sameOrigin() measures each href against this, so
    // it must be set before the first request goes out.
    m_origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    discover(url, 0);
}

// The href is resolved first, so an absolute path such as "/dav/x.vcf" and a full URL are treated
// alike. Callers test the result with isValid().
QUrl CardDavSync::sameOrigin(const QString &href) const {
    const QUrl url = m_origin.resolved(QUrl(href));
    // port(443) fills in the https default, so an address without a port equals the same one with
    // :443, while :8443 on the same host is refused.
    if (url.scheme() != m_origin.scheme() || url.host() != m_origin.host() || url.port(443) != m_origin.port(443))
        return {};
    return url;
}

// One request is in flight at a time, and m_reply points to it. Each handler sends the next
// request, and nothing more goes out once an outcome was reported.
void CardDavSync::send(Request request, const QByteArray &authorization, bool answeredChallenge) {
    if (m_done)
        return;
    QNetworkRequest out(request.url);
    out.setTransferTimeout(DavTransferTimeoutMs);
    // Qt follows a redirect only to the same scheme, host and port, so the Authorization header
    // set below is not carried to another server.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Keeps Qt from adding logins it has cached itself; the Authorization header is set by hand
    // further down.
    out.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(m_userAgent));
    out.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    // Depth 0 asks about the resource alone, depth 1 also about its direct members. PUT and DELETE
    // name a single card and go without the header.
    if (request.method == "PROPFIND" || request.method == "REPORT")
        out.setRawHeader("Depth", QByteArray::number(request.depth));
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    if (!authorization.isEmpty())
        out.setRawHeader("Authorization", authorization);
    // The process's TLS trust; peers are always verified.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Set explicitly, so a process default with a relaxed verify mode does not carry over to these
    // requests.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    out.setSslConfiguration(tls);
    QNetworkReply *reply = m_network.sendCustomRequest(out, request.method, request.body);
    m_reply = reply;
    const qint64 max = m_limits.maxAnswerBytes;
    // Stops an oversized answer while it is still arriving, before it fills memory. With the
    // default limit, 8388608 bytes still pass and one more ends the run.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply, max](qint64 received, qint64) {
        if (received > max && reply == m_reply) {
            // Disconnected and cleared before abort(), whose finished() signal would otherwise
            // reach onReply() and report a cancelled transfer instead of the size.
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            m_reply = nullptr;
            reply->abort();
            reply->deleteLater();
            fail("The server's answer is too large");
        }
    });
    // The whole request travels with the reply, so that a 401 can send the same method, body and
    // handler again with an Authorization header.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, request = std::move(request), answeredChallenge]() mutable {
                         onReply(reply, std::move(request), answeredChallenge);
                     });
}

void CardDavSync::onReply(QNetworkReply *reply, Request request, bool answeredChallenge) {
    // A reply that was given up no longer matches m_reply and is ignored.
    if (reply != m_reply)
        return;
    // Cleared before a handler runs, because the handler usually sends the next request, which
    // stores its own reply here.
    m_reply = nullptr;
    reply->deleteLater();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status no answer came at all, for example after a refused connection or a
    // failed TLS handshake. That becomes 0 and is reported with Qt's error text.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status == 0) {
        fail(reply->errorString().toStdString());
        return;
    }
    // One retry per request: a second 401 falls through and is treated like any other status.
    // Digest answers are not kept, so under Digest each request is first refused and then
    // repeated; ten batches take twenty exchanges.
    if (status == 401 && !answeredChallenge) {
        const QByteArray authorization = answerChallenge(reply->rawHeader("WWW-Authenticate"), request);
        if (!authorization.isEmpty()) {
            send(std::move(request), authorization, true);
            return;
        }
    }
    // Stored before the handler is called, since the PUT handler in writeNext() reads it as the
    // tag of the card just written.
    m_lastEtag = reply->rawHeader("ETag");
    // Writes judge their status themselves, as 412 or 404 has its own meaning there. They get an
    // empty body.
    if (request.anyStatus && status >= 200) {
        request.handler(status, {});
        return;
    }
    if (status < 200 || status > 299) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail("The server answered " + std::to_string(status) + (reason.isEmpty() ? "" : " " + reason.toStdString()));
        return;
    }
    // Checks the final size once more before the body is copied, without relying on a progress
    // signal having reported it.
    if (reply->size() > m_limits.maxAnswerBytes) {
        fail("The server's answer is too large");
        return;
    }
    request.handler(status, reply->readAll());
}

QByteArray CardDavSync::answerChallenge(const QByteArray &challenge, const Request &request) {
    const std::string realm = davChallengeRealm(challenge);
    const auto info = m_credentials ? m_credentials(realm) : nullptr;
    // An empty result means no retry: onReply() then goes on with the 401 as the final status.
    if (!info)
        return {};
    if (challenge.trimmed().startsWith("Basic") || challenge.trimmed().startsWith("basic")) {
        // Basic needs the password itself, so an account that holds only an HA1 hash cannot answer
        // it.
        if (info->getPassword().empty())
            return {};
        // Kept so that later requests carry it from the start and save the refused first exchange.
        m_basic = "Basic " + QByteArray::fromStdString(info->getUsername() + ":" + info->getPassword()).toBase64();
        return m_basic;
    }
    const auto digest = DigestAuth::parseChallenge(challenge.toStdString());
    if (!digest || !DigestAuth::supported(digest->algorithm))
        return {};
    std::string ha1;
    // A stored HA1 goes before the password. Only without one is the hash computed, from the user
    // name, the challenge's realm and the password.
    if (!info->getHa1().empty())
        ha1 = info->getHa1();
    else if (!info->getPassword().empty())
        ha1 = DigestAuth::ha1(digest->algorithm, info->getUsername(), digest->realm, info->getPassword());
    if (ha1.empty())
        return {};
    const std::string uri = request.url.path(QUrl::FullyEncoded).toStdString();
    std::string refused;
    const auto header = DigestAuth::authorization(*digest, info->getUsername(), ha1, request.method.toStdString(), uri,
                                                  1, randomHex(16), &refused);
    if (!header)
        LoggingService::get()->write("tavrel", LogLevel::Warning,
                                     "Address book digest answer not sent: its " + refused +
                                         " holds a character a header cannot carry");
    return QByteArray::fromStdString(header.value_or(std::string()));
}

// Only 207 will do, so an ordinary 200 page from a web server fails here. When nothing is
// returned, fail() has already reported the reason and the caller just returns.
std::optional<std::vector<DavResource>> CardDavSync::multistatus(int status, const QByteArray &body, size_t max) {
    if (status != 207) {
        fail("The server gave no WebDAV answer");
        return std::nullopt;
    }
    auto resources = DavMultistatus::parse(body, max);
    if (!resources)
        fail("The server's answer could not be read or holds too many entries");
    return resources;
}

// Takes the address itself if it is an address book, else its home, else asks the same of its
// principal. Each step is a new request sent from the handler of the last.
void CardDavSync::discover(const QUrl &url, int hops) {
    send({"PROPFIND", url, 0, kDiscoveryBody, [this, url, hops](int status, const QByteArray &body) {
              const auto resources = multistatus(status, body, 16);
              if (!resources)
                  return;
              // At depth 0 the answer is about the address asked, so only the first entry is read.
              const DavResource *own = resources->empty() ? nullptr : &resources->front();
              if (own && own->isAddressBook) {
                  m_book = url;
                  writeNext();
                  return;
              }
              if (own && !own->addressBookHomeHref.isEmpty()) {
                  // A home on another origin does not end the search; the principal below is still
                  // tried.
                  if (const QUrl home = sameOrigin(own->addressBookHomeHref); home.isValid()) {
                      findAddressBook(home);
                      return;
                  }
              }
              // The first call has hops 0 and each principal adds one, so at most four are
              // followed, which makes five requests of this kind.
              if (own && !own->principalHref.isEmpty() && hops < DavMaxDiscoveryHops) {
                  const QUrl principal = sameOrigin(own->principalHref);
                  // A principal that names itself would only bring the same answer again.
                  if (principal.isValid() && principal != url) {
                      discover(principal, hops + 1);
                      return;
                  }
              }
              fail("No address book was found at this address");
          }});
}

void CardDavSync::findAddressBook(const QUrl &home) {
    send({"PROPFIND", home, 1, kDiscoveryBody, [this](int status, const QByteArray &body) {
              const auto resources = multistatus(status, body, 1000);
              if (!resources)
                  return;
              for (const auto &resource : *resources) {
                  const QUrl url = sameOrigin(resource.href);
                  // The first usable address book in the server's order is taken, and any further
                  // ones are ignored.
                  if (resource.found && resource.isAddressBook && url.isValid()) {
                      m_book = url;
                      writeNext();
                      return;
                  }
              }
              fail("No address book was found at this address");
          }});
}

void CardDavSync::listMembers() {
    send({"PROPFIND", m_book, 1, kMembersBody, [this](int status, const QByteArray &body) {
              // The address book itself answers too.
              const auto resources = multistatus(status, body, m_limits.maxCards + 1);
              if (!resources)
                  return;
              const QString bookPath = m_book.path();
              for (const auto &resource : *resources) {
                  const QUrl url = sameOrigin(resource.href);
                  // The book lists itself next to its cards and must not count as one. For the
                  // book "/dav/anna/", both "/dav/anna/" and "/dav/anna" are skipped.
                  if (!resource.found || resource.isCollection || !url.isValid() || url.path() == bookPath ||
                      url.path() + QLatin1Char('/') == bookPath)
                      continue;
                  // The key is the href exactly as the server spelled it, not the resolved URL.
                  // fetchNext() and apply() look cards up by this spelling.
                  m_members[resource.href] = resource.etag;
              }
              // The parser let one extra entry through for the book itself. If the server did not
              // list the book, 5001 cards could get this far under a limit of 5000.
              if (m_members.size() > m_limits.maxCards) {
                  fail("The address book holds too many cards");
                  return;
              }
              const auto list = m_list.lock();
              if (!list)
                  return;
              std::map<std::string, std::string> known;
              for (const auto &contact : list->getFriends()) {
                  if (!contact->getRemoteHref().empty())
                      known[contact->getRemoteHref()] = contact->getRemoteEtag();
              }
              // Suppose the list knows a.vcf with tag 1 and b.vcf with tag 7, and the server lists
              // a.vcf with 2, b.vcf with 7 and c.vcf. Then a.vcf and c.vcf are fetched and b.vcf
              // is not.
              for (const auto &[href, etag] : m_members) {
                  const auto it = known.find(href.toStdString());
                  // A card without an entity tag cannot be told unchanged: it is read again.
                  if (it == known.end() || etag.isEmpty() || it->second != etag.toStdString())
                      m_toFetch.push_back(href);
              }
              fetchNext();
          }});
}

// Called again after each write until nothing is left: removals first, then uploads, then the
// listing. The listing must come last, because apply() removes contacts whose href is not in it,
// and a card written after it would be missing there.
void CardDavSync::writeNext() {
    const auto list = m_list.lock();
    if (!list)
        return;
    // A change made while the run is under way is not picked up here. The mark stored with each
    // contact tells the list which change was actually written.
    if (!m_changesTaken) {
        // Taken once, when the book is found.
        m_changesTaken = true;
        for (const auto &contact : list->pendingUploads())
            m_uploads.emplace_back(contact, list->uploadMark(contact));
        for (const auto &deletion : list->pendingDeletions())
            m_deletions.push_back(deletion);
        // Work is taken from the back, so reversing keeps the list's order: A, B, C is stored as
        // C, B, A and A goes first.
        std::reverse(m_uploads.begin(), m_uploads.end());
        std::reverse(m_deletions.begin(), m_deletions.end());
    }
    if (!m_deletions.empty()) {
        const auto deletion = m_deletions.back();
        m_deletions.pop_back();
        const QUrl url = sameOrigin(QString::fromStdString(deletion.href));
        // An href on another origin gets no request, but is handed back to the list as done.
        if (!url.isValid()) {
            m_deleted.push_back(deletion.href); // never ours to delete
            writeNext();
            return;
        }
        Request request{"DELETE", url, 0, {}, [this, href = deletion.href](int status, const QByteArray &) {
                            if (status == 412) {
                                fail("A removed contact's card was changed on the server meanwhile: it was kept there");
                                return;
                            }
                            if (status / 100 != 2 && status != 404 && status != 410) {
                                fail("The server answered " + std::to_string(status) + " to a removal");
                                return;
                            }
                            m_deleted.push_back(href);
                            writeNext();
                        }};
        // With a tag, the server deletes only the version known here. Without one, the DELETE
        // carries no condition.
        if (!deletion.etag.empty())
            request.headers.push_back({"If-Match", QByteArray::fromStdString(deletion.etag)});
        request.anyStatus = true;
        send(std::move(request));
        return;
    }
    if (!m_uploads.empty()) {
        const auto [contact, mark] = m_uploads.back();
        m_uploads.pop_back();
        std::string href = contact->getRemoteHref();
        QUrl url = href.empty() ? QUrl() : sameOrigin(QString::fromStdString(href));
        // Names the file of a new card. It also becomes the card's UID, but only if the contact's
        // card has none of its own.
        const std::string uid = randomHex(16);
        if (!url.isValid()) {
            // A new card: named after its new UID inside the book.
            QUrl book = m_book;
            QString path = book.path();
            // The book's address may lack the final slash: "/dav/anna" and the UID ab12 give
            // "/dav/anna/ab12.vcf".
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            book.setPath(path + QString::fromStdString(uid) + QStringLiteral(".vcf"));
            url = book;
            href = url.path(QUrl::FullyEncoded).toStdString();
        }
        const bool known = !contact->getRemoteHref().empty() && !contact->getRemoteEtag().empty();
        // The handler holds the contact by shared pointer, so it outlives the request even if the
        // list drops it meanwhile. m_written then keeps only a weak one.
        Request request{"PUT", url, 0, QByteArray::fromStdString(cardOf(*contact, uid)),
                        [this, contact = contact, mark = mark, href](int status, const QByteArray &) {
                            if (status == 412) {
                                fail("The card of " + contact->getName() +
                                     " was changed on the server meanwhile: the changes made here are kept here");
                                return;
                            }
                            if (status / 100 != 2) {
                                fail("The server answered " + std::to_string(status) + " to a card written");
                                return;
                            }
                            m_written.push_back({contact, mark, href, m_lastEtag.toStdString()});
                            writeNext();
                        }};
        request.contentType = QByteArrayLiteral("text/vcard; charset=utf-8");
        // If-Match overwrites only the version last seen here; If-None-Match: * writes only where
        // no card exists yet.
        if (known)
            request.headers.push_back({"If-Match", QByteArray::fromStdString(contact->getRemoteEtag())});
        else
            request.headers.push_back({"If-None-Match", "*"});
        request.anyStatus = true;
        send(std::move(request));
        return;
    }
    listMembers();
}

std::string CardDavSync::cardOf(const Friend &contact, const std::string &uid) {
    auto card = Vcard::create();
    // Only these fields are carried over from the contact's own card. Numbers and addresses are
    // taken from the contact below, so one removed locally does not return through the old card.
    if (const auto own = contact.getVcard()) {
        card->setFullName(own->getFullName());
        card->setGivenName(own->getGivenName());
        card->setFamilyName(own->getFamilyName());
        card->setOrganization(own->getOrganization());
        card->setJobTitle(own->getJobTitle());
        card->setUid(own->getUid());
    }
    // The contact's name wins over the card's full name, so a local renaming reaches the server.
    if (!contact.getName().empty())
        card->setFullName(contact.getName());
    // An existing UID is kept, because other clients recognise the contact by it.
    if (card->getUid().empty())
        card->setUid(uid);
    for (const auto &number : contact.getPhoneNumbers())
        card->addPhoneNumber(number);
    for (const auto &address : contact.getAddresses())
        if (address)
            card->addSipAddress(address->asStringUriOnly());
    return card->asVcard4String();
}

// Call this before apply(), which matches contacts by href. A contact uploaded for the first time
// has no href until the list gets it here, and its card would otherwise be added as a second
// contact.
void CardDavSync::applyWritten() {
    const auto list = m_list.lock();
    if (!list)
        return;
    for (const auto &href : m_deleted)
        list->deletionDone(href);
    // A contact that was destroyed in the meantime is passed over.
    for (const auto &written : m_written)
        if (const auto contact = written.contact.lock())
            list->uploadDone(contact, written.mark, written.href, written.etag);
}

void CardDavSync::startQuery(const QUrl &addressBook, const QString &text, size_t limit) {
    if (!usableAddress(addressBook)) {
        fail("Only https address books without credentials in the address are asked");
        return;
    }
    m_origin = addressBook.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    m_book = addressBook;
    // The text is typed by a user and goes into XML, so "Q&A" is sent as "Q&amp;A".
    const QByteArray wanted = text.toHtmlEscaped().toUtf8();
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<c:addressbook-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                      "<d:prop><d:getetag/><c:address-data/></d:prop>";
    if (wanted.isEmpty()) {
        body += "<c:filter/>";
    } else {
        // With anyof one matching property is enough: "555" finds a card by its number even if the
        // name does not contain it.
        body += "<c:filter test=\"anyof\">";
        for (const char *property : {"FN", "TEL", "IMPP"})
            body += QByteArray("<c:prop-filter name=\"") + property +
                    "\"><c:text-match collation=\"i;unicode-casemap\" match-type=\"contains\">" + wanted +
                    "</c:text-match></c:prop-filter>";
        body += "</c:filter>";
    }
    body += "<c:limit><c:nresults>" + QByteArray::number(qulonglong(limit)) + "</c:nresults></c:limit>"
            "</c:addressbook-query>";
    send({"REPORT", m_book, 1, body, [this, limit](int status, const QByteArray &answer) {
              // The entries are bounded by maxCards and not by limit, since a server may ignore
              // nresults. With a limit of 20 and 300 entries in the answer, the first 20 usable
              // ones are kept and the query still succeeds.
              const auto resources = multistatus(status, answer, m_limits.maxCards);
              if (!resources)
                  return;
              for (const auto &resource : *resources) {
                  if (m_cards.size() >= limit)
                      break;
                  // An entry without card text is skipped and does not count towards the limit.
                  if (!resource.found || resource.addressData.isEmpty())
                      continue;
                  if (resource.addressData.size() > m_limits.maxCardBytes) {
                      davLog(LogLevel::Warning, "a card over the size limit is skipped");
                      continue;
                  }
                  m_cards.push_back({resource.href, resource.etag, resource.addressData});
              }
              succeed();
          }});
}

// Cards are parsed anew at each call and unreadable ones are dropped, so there may be fewer
// results than cards received.
std::vector<std::shared_ptr<Vcard>> CardDavSync::queried() const {
    std::vector<std::shared_ptr<Vcard>> out;
    for (const auto &card : m_cards)
        if (auto vcard = Vcard::fromText(card.text.toStdString()))
            out.push_back(std::move(vcard));
    return out;
}

std::shared_ptr<Friend> CardDavSync::contactOf(const std::shared_ptr<Vcard> &card) {
    if (!card)
        return nullptr;
    auto contact = Friend::create();
    // The empty href and tag leave the contact tied to no card on the server.
    fillFromCard(*contact, card, {}, {});
    return contact;
}

void CardDavSync::fetchNext() {
    if (m_fetched >= m_toFetch.size()) {
        succeed();
        return;
    }
    // At least one card per batch: with a batch size of 0, m_fetched would never advance and empty
    // requests would follow without end. For 250 cards and batches of 100, end is 100, 200 and
    // 250, and the fourth call reports success.
    const size_t end = std::min(m_toFetch.size(), m_fetched + size_t(std::max(1, m_limits.batchSize)));
    std::vector<QString> batch(m_toFetch.begin() + qsizetype(m_fetched), m_toFetch.begin() + qsizetype(end));
    m_fetched = end;
    send({"REPORT", m_book, 1, multigetBody(batch), [this, count = batch.size()](int status, const QByteArray &body) {
              // An answer with more entries than hrefs asked for fails the run.
              const auto resources = multistatus(status, body, count);
              if (!resources)
                  return;
              for (const auto &resource : *resources) {
                  // Only cards from the listing are accepted, so a report cannot bring in others.
                  if (!resource.found || m_members.count(resource.href) == 0)
                      continue;
                  if (resource.addressData.size() > m_limits.maxCardBytes) {
                      davLog(LogLevel::Warning, "a card over the size limit is skipped");
                      continue;
                  }
                  // Kept as text until apply(), so a run that fails between batches has not
                  // changed any contact from the server's cards.
                  m_cards.push_back({resource.href, resource.etag, resource.addressData});
              }
              fetchNext();
          }});
}

void CardDavSync::fail(const std::string &message) {
    if (m_done)
        return;
    // Set before the callback, so that the first outcome is the only one reported, even if the
    // callback leads back here.
    m_done = true;
    davLog(LogLevel::Warning, "synchronization failed: " + message);
    if (m_finished)
        m_finished(false, message);
}

void CardDavSync::succeed() {
    if (m_done)
        return;
    m_done = true;
    if (m_finished)
        m_finished(true, "Synchronization successful");
}

void CardDavSync::apply() {
    const auto list = m_list.lock();
    if (!list)
        return;
    // The server's own changes: nothing of them waits to be written back.
    list->m_applyingRemote = true;
    // The destructor clears the flag however apply() is left, also by an exception. If it stayed
    // set, later local edits would still count as the server's.
    struct Restore {
        FriendList &list;
        ~Restore() { list.m_applyingRemote = false; }
    } restore{*list};
    std::map<std::string, std::shared_ptr<Friend>> byHref;
    for (const auto &contact : list->getFriends()) {
        // Contacts without an href exist only locally. They stay out of this map and so are never
        // removed below.
        if (!contact->getRemoteHref().empty())
            byHref[contact->getRemoteHref()] = contact;
    }
    for (const auto &card : m_cards) {
        const auto vcard = Vcard::fromText(card.text.toStdString());
        if (!vcard) {
            davLog(LogLevel::Warning, "an unreadable card is skipped");
            continue;
        }
        // The listing's tag when the report gave none.
        const std::string etag = (card.etag.isEmpty() ? m_members[card.href] : card.etag).toStdString();
        const std::string href = card.href.toStdString();
        // A known contact is changed in place, so whoever holds the Friend keeps a valid object
        // with the new contents.
        if (const auto it = byHref.find(href); it != byHref.end()) {
            fillFromCard(*it->second, vcard, href, etag);
        } else {
            auto contact = Friend::create();
            fillFromCard(*contact, vcard, href, etag);
            list->addFriend(contact);
            // Entered at once, so a second card with the same href updates this contact instead of
            // adding another.
            byHref[href] = contact;
        }
    }
    // Goes by the listing and not by the cards read: a contact whose card was unchanged, too large
    // or unreadable is still listed and keeps its present contents.
    for (const auto &[href, contact] : byHref) {
        if (m_members.count(QString::fromStdString(href)) == 0)
            list->removeFriend(contact);
    }
}

} // namespace tavrel
