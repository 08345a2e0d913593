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
constexpr int DavTransferTimeoutMs = 30000;
// Discovery follows at most this many principals and homes before it gives up.
constexpr int DavMaxDiscoveryHops = 4;

void davLog(LogLevel level, const std::string &message) {
    LoggingService::get()->write("tavrel", level, "CardDAV: " + message);
}

const QByteArray kDiscoveryBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><d:current-user-principal/><c:addressbook-home-set/>"
    "</d:prop></d:propfind>";
const QByteArray kMembersBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/></d:prop></d:propfind>";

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
    for (const auto &address : contact.getAddresses())
        contact.removeAddress(address);
    for (const auto &number : contact.getPhoneNumbers())
        contact.removePhoneNumber(number);
    for (const auto &text : card->getSipAddresses()) {
        if (const auto address = Address::parse(text))
            contact.addAddress(address);
    }
    for (const auto &number : card->getPhoneNumbers())
        contact.addPhoneNumber(number);
    contact.setRemoteCard(href, etag);
    contact.done();
}
} // namespace

CardDavSync::CardDavSync(std::weak_ptr<FriendList> list, std::string userAgent, Credentials credentials,
                         Finished finished)
    : m_list(std::move(list)), m_userAgent(std::move(userAgent)), m_credentials(std::move(credentials)),
      m_finished(std::move(finished)) {}

CardDavSync::~CardDavSync() {
    if (QNetworkReply *reply = std::exchange(m_reply, nullptr)) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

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
    m_origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    discover(url, 0);
}

QUrl CardDavSync::sameOrigin(const QString &href) const {
    const QUrl url = m_origin.resolved(QUrl(href));
    if (url.scheme() != m_origin.scheme() || url.host() != m_origin.host() || url.port(443) != m_origin.port(443))
        return {};
    return url;
}

void CardDavSync::send(Request request, const QByteArray &authorization, bool answeredChallenge) {
    if (m_done)
        return;
    QNetworkRequest out(request.url);
    out.setTransferTimeout(DavTransferTimeoutMs);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    out.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(m_userAgent));
    out.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    out.setRawHeader("Depth", QByteArray::number(request.depth));
    if (!authorization.isEmpty())
        out.setRawHeader("Authorization", authorization);
    // The process's TLS trust; peers are always verified.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    out.setSslConfiguration(tls);
    QNetworkReply *reply = m_network.sendCustomRequest(out, request.method, request.body);
    m_reply = reply;
    const qint64 max = m_limits.maxAnswerBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply, max](qint64 received, qint64) {
        if (received > max && reply == m_reply) {
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            m_reply = nullptr;
            reply->abort();
            reply->deleteLater();
            fail("The server's answer is too large");
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, request = std::move(request), answeredChallenge]() mutable {
                         onReply(reply, std::move(request), answeredChallenge);
                     });
}

void CardDavSync::onReply(QNetworkReply *reply, Request request, bool answeredChallenge) {
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status == 0) {
        fail(reply->errorString().toStdString());
        return;
    }
    if (status == 401 && !answeredChallenge) {
        const QByteArray authorization = answerChallenge(reply->rawHeader("WWW-Authenticate"), request);
        if (!authorization.isEmpty()) {
            send(std::move(request), authorization, true);
            return;
        }
    }
    if (status < 200 || status > 299) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail("The server answered " + std::to_string(status) + (reason.isEmpty() ? "" : " " + reason.toStdString()));
        return;
    }
    if (reply->size() > m_limits.maxAnswerBytes) {
        fail("The server's answer is too large");
        return;
    }
    request.handler(status, reply->readAll());
}

QByteArray CardDavSync::answerChallenge(const QByteArray &challenge, const Request &request) {
    const std::string realm = davChallengeRealm(challenge);
    const auto info = m_credentials ? m_credentials(realm) : nullptr;
    if (!info)
        return {};
    if (challenge.trimmed().startsWith("Basic") || challenge.trimmed().startsWith("basic")) {
        if (info->getPassword().empty())
            return {};
        m_basic = "Basic " + QByteArray::fromStdString(info->getUsername() + ":" + info->getPassword()).toBase64();
        return m_basic;
    }
    const auto digest = DigestAuth::parseChallenge(challenge.toStdString());
    if (!digest || !DigestAuth::supported(digest->algorithm))
        return {};
    std::string ha1;
    if (!info->getHa1().empty())
        ha1 = info->getHa1();
    else if (!info->getPassword().empty())
        ha1 = DigestAuth::ha1(digest->algorithm, info->getUsername(), digest->realm, info->getPassword());
    if (ha1.empty())
        return {};
    const std::string uri = request.url.path(QUrl::FullyEncoded).toStdString();
    return QByteArray::fromStdString(DigestAuth::authorization(*digest, info->getUsername(), ha1,
                                                               request.method.toStdString(), uri, 1, randomHex(16)));
}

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

void CardDavSync::discover(const QUrl &url, int hops) {
    send({"PROPFIND", url, 0, kDiscoveryBody, [this, url, hops](int status, const QByteArray &body) {
              const auto resources = multistatus(status, body, 16);
              if (!resources)
                  return;
              const DavResource *own = resources->empty() ? nullptr : &resources->front();
              if (own && own->isAddressBook) {
                  m_book = url;
                  listMembers();
                  return;
              }
              if (own && !own->addressBookHomeHref.isEmpty()) {
                  if (const QUrl home = sameOrigin(own->addressBookHomeHref); home.isValid()) {
                      findAddressBook(home);
                      return;
                  }
              }
              if (own && !own->principalHref.isEmpty() && hops < DavMaxDiscoveryHops) {
                  const QUrl principal = sameOrigin(own->principalHref);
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
                  if (resource.found && resource.isAddressBook && url.isValid()) {
                      m_book = url;
                      listMembers();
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
                  if (!resource.found || resource.isCollection || !url.isValid() || url.path() == bookPath ||
                      url.path() + QLatin1Char('/') == bookPath)
                      continue;
                  m_members[resource.href] = resource.etag;
              }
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
              for (const auto &[href, etag] : m_members) {
                  const auto it = known.find(href.toStdString());
                  // A card without an entity tag cannot be told unchanged: it is read again.
                  if (it == known.end() || etag.isEmpty() || it->second != etag.toStdString())
                      m_toFetch.push_back(href);
              }
              fetchNext();
          }});
}

void CardDavSync::fetchNext() {
    if (m_fetched >= m_toFetch.size()) {
        succeed();
        return;
    }
    const size_t end = std::min(m_toFetch.size(), m_fetched + size_t(std::max(1, m_limits.batchSize)));
    std::vector<QString> batch(m_toFetch.begin() + qsizetype(m_fetched), m_toFetch.begin() + qsizetype(end));
    m_fetched = end;
    send({"REPORT", m_book, 1, multigetBody(batch), [this, count = batch.size()](int status, const QByteArray &body) {
              const auto resources = multistatus(status, body, count);
              if (!resources)
                  return;
              for (const auto &resource : *resources) {
                  if (!resource.found || m_members.count(resource.href) == 0)
                      continue;
                  if (resource.addressData.size() > m_limits.maxCardBytes) {
                      davLog(LogLevel::Warning, "a card over the size limit is skipped");
                      continue;
                  }
                  m_cards.push_back({resource.href, resource.etag, resource.addressData});
              }
              fetchNext();
          }});
}

void CardDavSync::fail(const std::string &message) {
    if (m_done)
        return;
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
    std::map<std::string, std::shared_ptr<Friend>> byHref;
    for (const auto &contact : list->getFriends()) {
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
        if (const auto it = byHref.find(href); it != byHref.end()) {
            fillFromCard(*it->second, vcard, href, etag);
        } else {
            auto contact = Friend::create();
            fillFromCard(*contact, vcard, href, etag);
            list->addFriend(contact);
            byHref[href] = contact;
        }
    }
    for (const auto &[href, contact] : byHref) {
        if (m_members.count(QString::fromStdString(href)) == 0)
            list->removeFriend(contact);
    }
}

} // namespace tavrel
