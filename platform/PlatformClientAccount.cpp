// The account requests of PlatformClient: numbers, lines and balance.
#include "PlatformClient.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {
namespace AccountEndpoints {
const QString numbers = u"/api/v1/me/numbers"_s;
const QString lines = u"/api/v1/me/lines"_s;
const QString balance = u"/api/v1/me/balance"_s;
} // namespace AccountEndpoints

// Matches whole words after trimming and lower-casing, so " Clean " gives Good and "spam" gives
// Flagged. An empty or unfamiliar word gives Unknown and is no error; readNumbers keeps the raw
// text beside the result.
Reputation reputationFrom(const QString &text) {
    const QString word = text.trimmed().toLower();
    if (word == u"good"_s || word == u"clean"_s)
        return Reputation::Good;
    if (word == u"neutral"_s)
        return Reputation::Neutral;
    if (word == u"flagged"_s || word == u"spam"_s || word == u"blocked"_s)
        return Reputation::Flagged;
    return Reputation::Unknown;
}

// Accepts an id sent as a JSON string, number or boolean. A missing, null, array or object value
// gives an empty string, which readLines takes as a malformed reply.
QString lineIdOf(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers are printed through qint64, so 1234567 stays "1234567"; the double
        // overload with its default six digits would give "1.23457e+06". The bound lies below
        // 2^53, up to which a double holds each integer exactly, and keeps the cast in range.
        return std::trunc(number) == number && std::abs(number) < 9.0e15 ? QString::number(qint64(number))
                                                                          : QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}
} // namespace

void PlatformClient::fetchMyNumbers() {
    // The false marks a first attempt, which leaves typedGet its one renewal after a 401.
    typedGet(AccountEndpoints::numbers, [this](const QJsonObject &reply) { readNumbers(reply); }, false);
}

void PlatformClient::fetchMyLines() {
    typedGet(AccountEndpoints::lines, [this](const QJsonObject &reply) { readLines(reply); }, false);
}

void PlatformClient::fetchBalance() {
    typedGet(AccountEndpoints::balance, [this](const QJsonObject &reply) { readBalance(reply); }, false);
}

// Hands the handler only a 200 whose body parsed as a JSON object. A first 401 renews the session
// and repeats the same request with retried set, so a second 401 ends in an Auth error instead of
// a loop.
void PlatformClient::typedGet(const QString &path, std::function<void(const QJsonObject &)> handler, bool retried) {
    if (m_state != State::Authenticated || m_accessToken.isEmpty() || !urlAllowed()) {
        fail(ErrorKind::Auth, u"not signed in"_s);
        return;
    }
    get(path, true, [this, path, handler, retried](const PlatformReplyData &reply) {
        // Only 200 counts as success: a 204, for example, runs through to the Server error at the
        // end.
        if (reply.status == 200) {
            if (reply.ok)
                handler(reply.body);
            else
                fail(ErrorKind::Protocol, u"malformed response"_s);
            return;
        }
        if (reply.status == 401 && !retried) {
            // The renewal may finish after the client is destroyed; the QPointer is null by then,
            // and the callback tests it before the call.
            const QPointer<PlatformClient> self = this;
            refresh([self, path, handler](bool renewed) {
                if (renewed && self)
                    self->typedGet(path, handler, true);
            });
            return;
        }
        if (reply.status == 401) {
            fail(ErrorKind::Auth, u"not authorised"_s);
            return;
        }
        if (reply.status == 0) {
            fail(ErrorKind::Network, u"cannot reach the portal"_s);
            return;
        }
        fail(ErrorKind::Server, u"portal error"_s);
    });
}

// All or nothing: one entry without a number fails the whole reply and numbersReady is not
// emitted. An empty array is valid and emits an empty list.
void PlatformClient::readNumbers(const QJsonObject &reply) {
    const QJsonValue list = reply.value(u"numbers"_s);
    if (!list.isArray()) {
        fail(ErrorKind::Protocol, u"malformed numbers response"_s);
        return;
    }
    QList<PlatformNumber> numbers;
    for (const QJsonValue &element : list.toArray()) {
        // An element that is not an object turns into an empty one, so the e164 test below catches
        // it too.
        const QJsonObject entry = element.toObject();
        PlatformNumber number;
        number.e164 = entry.value(u"e164"_s).toString();
        if (number.e164.isEmpty()) {
            fail(ErrorKind::Protocol, u"malformed numbers response"_s);
            return;
        }
        number.label = entry.value(u"label"_s).toString();
        number.reputationText = entry.value(u"reputation"_s).toString();
        number.reputation = reputationFrom(number.reputationText);
        numbers.append(number);
    }
    emit numbersReady(numbers);
}

// Only the id is required of a line; a missing label, SIP user, domain or status becomes an empty
// string. As in readNumbers, one bad entry fails the whole reply.
void PlatformClient::readLines(const QJsonObject &reply) {
    const QJsonValue list = reply.value(u"lines"_s);
    if (!list.isArray()) {
        fail(ErrorKind::Protocol, u"malformed lines response"_s);
        return;
    }
    QList<PlatformLine> lines;
    for (const QJsonValue &element : list.toArray()) {
        const QJsonObject entry = element.toObject();
        PlatformLine line;
        line.id = lineIdOf(entry.value(u"id"_s));
        if (line.id.isEmpty()) {
            fail(ErrorKind::Protocol, u"malformed lines response"_s);
            return;
        }
        line.label = entry.value(u"label"_s).toString();
        line.sipUser = entry.value(u"sip_user"_s).toString();
        line.sipDomain = entry.value(u"sip_domain"_s).toString();
        line.status = entry.value(u"status"_s).toString();
        lines.append(line);
    }
    emit linesReady(lines);
}

void PlatformClient::readBalance(const QJsonObject &reply) {
    const QJsonValue amount = reply.value(u"amount_minor"_s);
    const QString currency = reply.value(u"currency"_s).toString();
    if (!amount.isDouble() || currency.isEmpty()) {
        fail(ErrorKind::Protocol, u"malformed balance response"_s);
        return;
    }
    // The fraction is cut toward zero: 1250.9 becomes 1250. An amount sent as a string was already
    // refused by the isDouble test.
    emit balanceReady(PlatformBalance{qint64(std::trunc(amount.toDouble())), currency});
}

} // namespace quillet::platform
