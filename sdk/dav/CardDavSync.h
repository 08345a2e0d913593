// One synchronisation of a CardDAV address book with its server over verified HTTPS; SDK thread.
#pragma once

#include "sdk/FriendList.h"
#include "sdk/dav/DavMultistatus.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QNetworkReply;

namespace tavrel {

class AuthInfo;
class Friend;
class Vcard;

// Discovery (RFC 6352 section 6 and RFC 5397: the address itself when it is an address book,
// else its principal's addressbook-home-set, then the first address book there), the members'
// entity tags (PROPFIND, depth 1), the new and changed cards (addressbook-multiget REPORT, in
// batches), then the list brought in line: changed contacts updated in place, new ones added,
// those the server no longer has removed. Before the cards are read, the list's local changes
// are written (FriendList::pendingUploads and pendingDeletions): each card PUT with If-Match
// (If-None-Match: * for a new one, under a new UID), each removed card DELETEd with If-Match; a
// 412 fails the synchronisation as a conflict and keeps the local change, a card already gone
// counts as deleted. What the server took is applied by applyWritten(), also after a failure.
//
// Only https addresses are used, the peer verified against the process's TLS trust; requests
// stay on the address book's own origin (hrefs and redirects elsewhere are not followed, so
// credentials never leave it). A 401 is answered once per request with the core's credential
// for the challenge's realm (Basic, or Digest). Answers are bounded: the body of one answer,
// the number of cards and the size of one card; an oversized answer fails the synchronisation,
// an oversized or unreadable card is skipped.
class CardDavSync {
public:
    struct Limits {
        qint64 maxAnswerBytes = 8 << 20;
        size_t maxCards = 5000;
        qint64 maxCardBytes = 128 << 10;
        int batchSize = 100;
    };
    // The outcome, once: the changes are not applied yet; apply() does it.
    using Finished = std::function<void(bool success, const std::string &message)>;
    // The credentials the core holds, looked up for a challenge's realm.
    using Credentials = std::function<std::shared_ptr<const AuthInfo>(const std::string &realm)>;

    CardDavSync(std::weak_ptr<FriendList> list, std::string userAgent, Credentials credentials, Finished finished);
    // Aborts what is in flight; nothing is reported then.
    ~CardDavSync();
    CardDavSync(const CardDavSync &) = delete;
    CardDavSync &operator=(const CardDavSync &) = delete;

    void setLimits(const Limits &limits) { m_limits = limits; }
    void setFinished(Finished finished) { m_finished = std::move(finished); }
    void start();
    // Brings the list in line with what was read; call after a successful outcome.
    void apply();
    // Gives the list what the server took of its local changes; call after any outcome.
    void applyWritten();
    // The card written for a contact: its vCard's names, organisation and title, the contact's
    // name, numbers and SIP addresses, and the UID (the card's own, else the one given). No
    // picture: a local image address means nothing to the server.
    static std::string cardOf(const Friend &contact, const std::string &uid);

    // One query instead of a synchronisation (no list is touched): the cards of the address book
    // at that address (no discovery) whose full name, number or SIP address (TEL, IMPP) contains
    // the text, ignoring case (addressbook-query REPORT, RFC 6352 section 8.6; every card for an
    // empty text), the server asked for at most limit; a longer answer is cut to limit, an
    // oversized card skipped. finished reports the outcome, queried() then gives the cards.
    void startQuery(const QUrl &addressBook, const QString &text, size_t limit);
    std::vector<std::shared_ptr<Vcard>> queried() const;
    // A contact in no list holding what the card says: name, card, SIP addresses, numbers.
    static std::shared_ptr<Friend> contactOf(const std::shared_ptr<Vcard> &card);

    // Whether the address is one a synchronisation can use (https with a host).
    static bool usableAddress(const QUrl &url);

private:
    struct Card {
        QString href;
        QString etag;
        QByteArray text;
    };
    using Handler = std::function<void(int status, const QByteArray &body)>;

    struct Request {
        QByteArray method;
        QUrl url;
        int depth = 0;
        QByteArray body;
        Handler handler;
        // A card's write: its own type and preconditions, and every final status to the handler.
        QByteArray contentType = QByteArrayLiteral("application/xml; charset=utf-8");
        std::vector<std::pair<QByteArray, QByteArray>> headers{};
        bool anyStatus = false;
    };
    struct Written {
        std::weak_ptr<Friend> contact;
        unsigned int mark = 0; // the list's mark of the change written
        std::string href;
        std::string etag;
    };
    void send(Request request, const QByteArray &authorization, bool answeredChallenge);
    void send(Request request) { send(std::move(request), m_basic, false); }
    void onReply(QNetworkReply *reply, Request request, bool answeredChallenge);
    // The Authorization value answering the challenge; empty when no credential fits.
    QByteArray answerChallenge(const QByteArray &challenge, const Request &request);
    void discover(const QUrl &url, int hops);
    void findAddressBook(const QUrl &home);
    void listMembers();
    // Writes the next local change, then lists the members.
    void writeNext();
    void fetchNext();
    void fail(const std::string &message);
    void succeed();
    // The href as a URL of the address book's own origin; empty when it points elsewhere.
    QUrl sameOrigin(const QString &href) const;
    std::optional<std::vector<DavResource>> multistatus(int status, const QByteArray &body, size_t max);

    std::weak_ptr<FriendList> m_list;
    std::string m_userAgent;
    Credentials m_credentials;
    Finished m_finished;
    Limits m_limits;
    QNetworkAccessManager m_network;
    QNetworkReply *m_reply = nullptr;
    QUrl m_origin;
    QUrl m_book;
    // Basic credentials once a challenge was answered with them: sent ahead on later requests.
    QByteArray m_basic;
    std::map<QString, QString> m_members; // href -> entity tag, as the server lists them
    std::vector<QString> m_toFetch;
    size_t m_fetched = 0;
    std::vector<Card> m_cards;
    // The local changes taken when the address book was found, and what the server took.
    std::vector<std::pair<std::shared_ptr<Friend>, unsigned int>> m_uploads; // with the change's mark
    std::vector<FriendList::PendingDeletion> m_deletions;
    std::vector<Written> m_written;
    std::vector<std::string> m_deleted;
    // The ETag header of the last answer.
    QByteArray m_lastEtag;
    bool m_changesTaken = false;
    bool m_done = false;
};

} // namespace tavrel
