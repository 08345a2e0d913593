/*
 * Answers HTTP requests under accounts/api for a simulated account service, keeping tokens, nonces
 * and accounts in members that later requests look up. Creating an account is a chain: a request
 * token is issued, opened through its validation link, exchanged for a creation token, and that
 * one is spent on the account. Requests under accounts/me then pass HTTP Digest authentication
 * before anything else is looked at. Phone numbers and e-mail addresses change in two steps: a
 * request stores the pending value with a code, and posting that code makes the value current.
 */
#include "sim/AccountManagerService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sim {

namespace {
// Gives two hex digits per byte, so 16 bytes make a 32-character token. The array may start
// uninitialized because the generator overwrites all of it.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toHex());
}

// The parameters of a "Digest a=b, c="d"" header, names lower-cased; empty unless Digest.
QHash<QString, QString> digestParameters(const QByteArray &header) {
    // A name given twice keeps its last value, since insert replaces the earlier one.
    QHash<QString, QString> parameters;
    const QString value = QString::fromUtf8(header).trimmed();
    if (!value.startsWith(u"Digest "_s, Qt::CaseInsensitive))
        return parameters;
    // Group 2 takes a quoted value, in which commas and escaped quotes may occur; group 3 takes a
    // bare one that ends at a comma or space. In realm="a, b", nc=00000001 the realm is "a, b" and
    // nc is 00000001.
    static const QRegularExpression pair(uR"re(([A-Za-z-]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^\s,]*)))re"_s);
    // Skips the 7 characters of "Digest " so the scheme is not read as part of a name.
    auto it = pair.globalMatch(value.mid(7));
    while (it.hasNext()) {
        const auto match = it.next();
        const QString quoted = match.captured(2);
        // The start of group 2 is -1 when the group took no part in the match, which tells a bare
        // value from an empty quoted one such as opaque="".
        parameters.insert(match.captured(1).toLower(), match.capturedStart(2) >= 0 ? quoted : match.captured(3));
    }
    return parameters;
}
} // namespace

// Whatever is not MD5 is hashed as SHA-256, so callers must check the algorithm name first, as
// authenticate does. The result is lower-case hex.
QString AccountManagerService::hexHash(const QString &algorithm, const QByteArray &text) {
    const auto kind = algorithm.compare(u"MD5"_s, Qt::CaseInsensitive) == 0 ? QCryptographicHash::Md5
                                                                            : QCryptographicHash::Sha256;
    return QString::fromLatin1(QCryptographicHash::hash(text, kind).toHex());
}

// The challenge, the check of the client's answer and the password hash must all use this same
// value, or no answer would match.
QString AccountManagerService::realm() const {
    return m_sim.world().sipDomain;
}

// No value means that the path does not belong to this service. Once the accounts/api prefix
// matches, the request always gets an answer, if only a 404.
std::optional<SimAnswer> AccountManagerService::handle(const SimRequest &request) {
    if (request.segments.size() < 3 || request.segments[0] != u"accounts"_s || request.segments[1] != u"api"_s)
        return std::nullopt;
    return route(request, request.segments.mid(2));
}

// The path is matched before the method, so a known path with a wrong method gets the guard's
// refusal instead of the 404 at the end.
SimAnswer AccountManagerService::route(const SimRequest &r, const QStringList &path) {
    if (path == QStringList{u"account-creation-request-tokens"_s}) {
        if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
        return newRequestToken(r);
    }
    if (path.size() == 3 && path[0] == u"account-creation-request-tokens"_s && path[1] == u"validate"_s) {
        if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
        return validatePage(path[2]);
    }
    if (path == QStringList{u"account-creation-tokens"_s, u"using-account-creation-request-token"_s}) {
        if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
        return creationToken(r);
    }
    if (path == QStringList{u"accounts"_s, u"with-account-creation-token"_s}) {
        if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
        return createAccount(r);
    }
    // No method check here: accountRequest authenticates first and checks methods per resource.
    if (path.size() >= 2 && path[0] == u"accounts"_s && path[1] == u"me"_s)
        return accountRequest(r, path.mid(2));
    return SimAnswer::error(404, u"not_found"_s);
}

// Must stay in step with the prefix that handle() expects, because the validation link is built
// from it.
QString AccountManagerService::baseUrl(const SimRequest &) const {
    return m_sim.httpsUrl().toString() + u"/accounts/api/"_s;
}

// Puts the text in an array under the field's name, {"message": ..., "errors": {field: [text]}},
// the same shape createAccount builds when several fields fail.
SimAnswer AccountManagerService::fieldError(int status, const QString &message, const QString &field, const QString &text) {
    return SimAnswer::json(status, {{u"message"_s, message}, {u"errors"_s, QJsonObject{{field, QJsonArray{text}}}}});
}

SimAnswer AccountManagerService::newRequestToken(const SimRequest &r) {
    const QString token = randomHex(16);
    // The value tells whether the link was opened; false holds until validatePage sets it.
    requestTokens.insert(token, false);
    return SimAnswer::json(201, {{u"token"_s, token},
                                 {u"validation_url"_s, baseUrl(r) + u"account-creation-request-tokens/validate/"_s + token}});
}

SimAnswer AccountManagerService::validatePage(const QString &token) {
    if (!requestTokens.contains(token))
        return SimAnswer::bytes(404, "text/html", "<html><body>Unknown link</body></html>");
    // Opening the link again changes nothing; once creationToken has spent the token, the link
    // answers 404.
    requestTokens[token] = true;
    return SimAnswer::bytes(200, "text/html", "<html><body>You may go back to the application.</body></html>");
}

SimAnswer AccountManagerService::creationToken(const SimRequest &r) {
    SimAnswer refusal;
    const auto body = SimGuard::json(r, &refusal);
    if (!body) return refusal;
    const QString token = body->value(u"account_creation_request_token"_s).toString();
    if (!requestTokens.contains(token))
        return fieldError(422, u"Invalid request token"_s, u"account_creation_request_token"_s, u"invalid"_s);
    // The token is kept here, so a client can repeat the request until the link has been opened.
    if (!requestTokens.value(token))
        return SimAnswer::json(404, {{u"message"_s, u"The request token is not validated yet"_s}});
    // A request token buys one creation token only.
    requestTokens.remove(token);
    const QString creation = randomHex(16);
    creationTokens.insert(creation);
    return SimAnswer::json(201, {{u"token"_s, creation}});
}

SimAnswer AccountManagerService::createAccount(const SimRequest &r) {
    SimAnswer refusal;
    const auto body = SimGuard::json(r, &refusal);
    if (!body) return refusal;
    static const QRegularExpression userPattern(u"^[a-z0-9+_.\\-]{1,64}$"_s);
    const QString username = body->value(u"username"_s).toString();
    const QString password = body->value(u"password"_s).toString();
    const QString algorithm = body->value(u"algorithm"_s).toString();
    const QString token = body->value(u"account_creation_token"_s).toString();
    // Errors are gathered over all fields, so one answer can report a bad username together with a
    // missing password.
    QJsonObject errors;
    if (!userPattern.match(username).hasMatch())
        errors.insert(u"username"_s, QJsonArray{u"The username is invalid"_s});
    else if (accounts.contains(username))
        errors.insert(u"username"_s, QJsonArray{u"The username is already taken"_s});
    if (password.isEmpty())
        errors.insert(u"password"_s, QJsonArray{u"The password is required"_s});
    if (algorithm != u"SHA-256"_s && algorithm != u"MD5"_s)
        errors.insert(u"algorithm"_s, QJsonArray{u"The algorithm must be SHA-256 or MD5"_s});
    if (!creationTokens.contains(token))
        errors.insert(u"account_creation_token"_s, QJsonArray{u"The token is invalid"_s});
    if (!errors.isEmpty())
        return SimAnswer::json(422, {{u"message"_s, u"The given data was invalid"_s}, {u"errors"_s, errors}});
    // Spent only after every check has passed: a client refused for a taken username can try
    // another with the same token.
    creationTokens.remove(token);
    Account account;
    account.username = username;
    // Kept as given, because authenticate hashes it anew with whichever algorithm the header
    // names.
    account.password = password;
    accounts.insert(username, account);
    return SimAnswer::json(200, {{u"sip_address"_s, u"sip:%1@%2"_s.arg(username, m_sim.world().sipDomain)}});
}

// Each challenge adds a fresh nonce to m_nonces, and authenticate accepts only nonces found there.
SimAnswer AccountManagerService::challenge(bool stale) {
    const QString nonce = randomHex(16);
    m_nonces.insert(nonce);
    QByteArray value = "Digest realm=\"" + realm().toUtf8() + "\", nonce=\"" + nonce.toLatin1() +
                       "\", qop=\"auth\", algorithm=SHA-256";
    if (stale)
        value += ", stale=true";
    return SimAnswer::json(401, {{u"message"_s, u"Authentication required"_s}}).withHeader("WWW-Authenticate", value);
}

// Returns the account, or null with the answer to send in *refusal. The pointer leads into the
// accounts container, so it must not be kept past an insertion or removal there.
AccountManagerService::Account *AccountManagerService::authenticate(const SimRequest &r, SimAnswer *refusal) {
    const QByteArray header = r.header("Authorization");
    if (header.isEmpty()) {
        *refusal = challenge();
        return nullptr;
    }
    const auto p = digestParameters(header);
    // Digest clients may leave the algorithm out, which stands for MD5.
    const QString algorithm = p.value(u"algorithm"_s, u"MD5"_s);
    if (p.isEmpty() || p.value(u"qop"_s) != u"auth"_s || p.value(u"nc"_s).isEmpty() || p.value(u"cnonce"_s).isEmpty() ||
        (algorithm != u"SHA-256"_s && algorithm != u"MD5"_s)) {
        *refusal = SimAnswer::json(400, {{u"message"_s, u"Malformed authorization"_s}});
        return nullptr;
    }
    // The URI must be the one requested: an answer for another resource proves nothing here.
    if (p.value(u"uri"_s) != r.path || p.value(u"realm"_s) != realm() || !m_nonces.contains(p.value(u"nonce"_s))) {
        *refusal = challenge(m_nonces.isEmpty() ? false : !m_nonces.contains(p.value(u"nonce"_s)));
        return nullptr;
    }
    // Removed before the user and the response are checked, so a failed attempt uses the nonce up
    // too and the client must go on with the one in the new challenge.
    m_nonces.remove(p.value(u"nonce"_s)); // one use per nonce: a replay is refused
    // The contains test comes first because operator[] would create an empty account for an
    // unknown name.
    Account *account = accounts.contains(p.value(u"username"_s)) ? &accounts[p.value(u"username"_s)] : nullptr;
    if (!account) {
        *refusal = challenge();
        return nullptr;
    }
    // For user bob with password pw in realm r, ha1 is the hash of "bob:r:pw" and ha2 that of
    // "METHOD:path"; the expected response is the hash of "ha1:nonce:nc:cnonce:auth:ha2".
    const QString ha1 = hexHash(algorithm, (account->username + u':' + realm() + u':' + account->password).toUtf8());
    const QString ha2 = hexHash(algorithm, r.method + ':' + r.path.toUtf8());
    const QString expected = hexHash(algorithm, (ha1 + u':' + p.value(u"nonce"_s) + u':' + p.value(u"nc"_s) + u':' +
                                                 p.value(u"cnonce"_s) + u":auth:"_s + ha2)
                                                    .toUtf8());
    if (expected != p.value(u"response"_s)) {
        *refusal = challenge();
        return nullptr;
    }
    return account;
}

// Takes the path after accounts/me. Authentication runs first, so without valid credentials even
// an unknown resource gets the authentication refusal and not a 404.
SimAnswer AccountManagerService::accountRequest(const SimRequest &r, const QStringList &path) {
    SimAnswer refusal;
    Account *account = authenticate(r, &refusal);
    if (!account) return refusal;
    // Draws 0 to 999999 and pads to six digits, so 42 becomes "000042".
    auto newCode = [] { return u"%1"_s.arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QChar(u'0')); };

    if (path == QStringList{u"devices"_s}) {
        if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
        QJsonArray devices;
        for (const Device &d : std::as_const(account->devices))
            devices.append(QJsonObject{{u"uuid"_s, d.uuid}, {u"name"_s, d.name}, {u"user_agent"_s, d.userAgent},
                                       {u"last_update"_s, d.lastUpdate}});
        return SimAnswer::json(200, {{u"devices"_s, devices}});
    }
    if (path.size() == 2 && path[0] == u"devices"_s) {
        if (auto refused = SimGuard::methods(r, {"DELETE"})) return *refused;
        for (int i = 0; i < account->devices.size(); ++i) {
            if (account->devices.at(i).uuid == path[1]) {
                // Shifts the later entries down, which does no harm as the loop ends here.
                account->devices.removeAt(i);
                return SimAnswer::json(200, {});
            }
        }
        return SimAnswer::json(404, {{u"message"_s, u"Device not found"_s}});
    }
    const bool phone = !path.isEmpty() && path[0] == u"phone"_s;
    const bool email = !path.isEmpty() && path[0] == u"email"_s;
    if (!phone && !email)
        return SimAnswer::error(404, u"not_found"_s);
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    SimAnswer bad;
    const auto body = SimGuard::json(r, &bad);
    if (!body) return bad;
    if (path.size() == 2 && path[1] == u"request"_s) {
        if (phone) {
            if (!smsAvailable)
                return SimAnswer::json(422, {{u"message"_s, u"Phone number verification is not available"_s}});
            // A plus and 6 to 15 digits, the first not zero: "+123456" passes, "+12345" and
            // "+0123456" do not.
            static const QRegularExpression e164(u"^\\+[1-9][0-9]{5,14}$"_s);
            const QString number = body->value(u"phone"_s).toString();
            if (!e164.match(number).hasMatch())
                return fieldError(400, u"The phone number is invalid"_s, u"phone"_s, u"invalid"_s);
            // The current number stays in force until the code comes back. A second request
            // replaces both the pending number and the code, so the earlier code no longer counts.
            account->pendingPhone = number;
            account->phoneCode = newCode();
        } else {
            const QString address = body->value(u"email"_s).toString();
            if (!address.contains(u'@') || address.startsWith(u'@') || address.endsWith(u'@'))
                return fieldError(400, u"The e-mail address is invalid"_s, u"email"_s, u"invalid"_s);
            account->pendingEmail = address;
            account->emailCode = newCode();
        }
        return SimAnswer::json(200, {});
    }
    if (path.size() != 1)
        return SimAnswer::error(404, u"not_found"_s);
    const QString code = body->value(u"code"_s).toString();
    // A reference, so that clearing it below clears the code in the account itself.
    QString &expected = phone ? account->phoneCode : account->emailCode;
    // The empty test matters: with no code outstanding, a body without a code would otherwise
    // compare equal.
    if (expected.isEmpty() || code != expected)
        return fieldError(422, u"The code is wrong"_s, u"code"_s, u"wrong"_s);
    // Each code confirms once.
    expected.clear();
    // Moves the pending value into place and leaves the pending field empty in one step.
    if (phone)
        account->phone = std::exchange(account->pendingPhone, QString());
    else
        account->email = std::exchange(account->pendingEmail, QString());
    return SimAnswer::json(200, {{phone ? u"phone"_s : u"email"_s, phone ? account->phone : account->email}});
}

} // namespace sim
