// Texts from outside that decide where a line registers, what is dialled or which challenge a
// secret answers: an edge URI from the account settings or the edge list, a typed, pasted or
// stored dial text, the SIP stack's log text the challenges are read from (which carries the
// server's messages), and an identity provider's token. The input is the text (see
// fuzz::textOf).
#include "fuzz/FuzzCheck.h"
#include "model/auth/AuthChallengeTracker.h"
#include "model/edge/EdgeUri.h"
#include "tool/number/DialTarget.h"
#include "tool/text/JwtPayload.h"

#include <QJsonDocument>

#include <QRegularExpression>

namespace {

void checkEdgeUri(const QString &text) {
    const auto endpoint = EdgeUri::parse(text);
    if (!endpoint)
        return;
    static const QRegularExpression hostPart(QStringLiteral("^[^:;<>\\s]+$"));
    FUZZ_CHECK(hostPart.match(endpoint->host).hasMatch(), "an edge names a host alone");
    FUZZ_CHECK(endpoint->port > 0, "an edge has a port");
    FUZZ_CHECK(sameEndpoint(text, text), "an edge URI is the same endpoint as itself");
    // Put on an edge, the endpoint reads back as the same host and port, over TLS.
    Edge edge;
    edge.host = endpoint->host;
    edge.port = endpoint->port;
    const auto built = EdgeUri::parse(EdgeUri::build(edge));
    FUZZ_CHECK(built && built->host == endpoint->host && built->port == endpoint->port && built->tls,
               "a built edge URI reads back");
    FUZZ_CHECK(committedMatches(signInState(edge), edge), "the sign-in state of an edge matches it");
}

void checkDialTarget(const QString &text) {
    static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9*#]+$"));
    const QString target = DialTarget::fromText(text);
    FUZZ_CHECK(target.isEmpty() || dialable.match(target).hasMatch(), "a dial target is digits, * and # only");
    FUZZ_CHECK(DialTarget::fromText(target) == target, "a dial target is its own dial target");
    const QString address = DialTarget::addressFromText(text);
    if (!address.isEmpty()) {
        FUZZ_CHECK(target.isEmpty(), "a text names a number or an address, never both");
        FUZZ_CHECK(!address.contains(u' ') && address == address.trimmed(), "an address holds no blank");
        FUZZ_CHECK(!address.startsWith(QStringLiteral("sip:"), Qt::CaseInsensitive) &&
                       !address.startsWith(QStringLiteral("sips:"), Qt::CaseInsensitive),
                   "an address comes without its scheme");
        FUZZ_CHECK(std::any_of(address.begin(), address.end(), [](QChar c) { return c.isLetter(); }),
                   "an address holds a letter");
    }
}

void checkChallengeLog(const QString &text) {
    const QStringList pieces = AuthChallengeTracker::splitMessages(text);
    FUZZ_CHECK(!pieces.isEmpty() && pieces.join(QString()) == text, "the messages give back the log text");
    AuthChallengeTracker tracker;
    for (int round = 0; round < AuthChallengeTracker::MaxPendingPerPair + 1; ++round)
        tracker.feed(text);
    // Every pair the log names gives at most its bound of challenges, then none.
    static const QRegularExpression user(QStringLiteral("sips?:([^@;>\\s]+)@"));
    static const QRegularExpression realm(QStringLiteral("realm\\s*=\\s*\"([^\"]*)\""));
    const auto users = user.globalMatch(text);
    QStringList names;
    for (auto it = users; it.hasNext();)
        names << it.next().captured(1);
    QStringList realms;
    for (auto it = realm.globalMatch(text); it.hasNext();)
        realms << it.next().captured(1);
    for (const QString &name : names.mid(0, 4))
        for (const QString &r : realms.mid(0, 4)) {
            int taken = 0;
            // A challenge whose nonce did not read is still pending, with no nonce: the line's
            // secret is supplied without the repeated-nonce check.
            while (tracker.hasPending(name, r) && taken <= AuthChallengeTracker::MaxPendingPerPair) {
                const QString nonces = tracker.takeChallenge(name, r);
                FUZZ_CHECK(nonces.isEmpty() || !nonces.split(QLatin1Char('\n')).contains(QString()),
                           "a pending challenge's nonces are each non-empty");
                ++taken;
            }
            FUZZ_CHECK(taken <= AuthChallengeTracker::MaxPendingPerPair, "at most the bound is kept per pair");
        }
}

// A token's claims read back as they were put in, whatever the text around them.
void checkToken(const QString &text) {
    JwtPayload::decode(text);
    const QJsonDocument claims = QJsonDocument::fromJson(text.toUtf8());
    if (!claims.isObject())
        return;
    const QByteArray payload = claims.toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString token = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") + QString::fromLatin1(payload) + QStringLiteral(".c2ln");
    FUZZ_CHECK(JwtPayload::decode(token) == claims.object(), "a token's claims read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    checkEdgeUri(text);
    checkDialTarget(text);
    checkChallengeLog(text);
    checkToken(text);
    return 0;
}
