#include "AuthChallengeTracker.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
constexpr auto Insensitive = QRegularExpression::CaseInsensitiveOption;

const QRegularExpression kChallengeHeader(u"(?:^|\\r?\\n)[ \\t]*((?:www|proxy)-authenticate)[ \\t]*:[^\\r\\n]*"_s,
                                          Insensitive);
const QRegularExpression kCSeqHeader(u"(?:^|\\r?\\n)[ \\t]*cseq[ \\t]*:[ \\t]*\\d+[ \\t]+([a-z]+)"_s, Insensitive);
const QRegularExpression kFromHeader(u"(?:^|\\r?\\n)[ \\t]*(?:from|f)[ \\t]*:([^\\r\\n]*)"_s, Insensitive);
const QRegularExpression kSipUser(u"sips?:([^@;>\\s]+)@"_s, Insensitive);

const QString kAuthenticateMark = u"-Authenticate:"_s;

// The quoted value of name="..." in the header line (name case-sensitive); empty when absent
// or unquoted.
QString parameter(const QString &line, const QString &name) {
    const QRegularExpression expression(QRegularExpression::escape(name) + u"=\"([^\"]*)\""_s);
    const QRegularExpressionMatch match = expression.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}
} // namespace

void AuthChallengeTracker::feed(const QString &text) {
    // Most SIP stack lines end here.
    if (!text.contains(kAuthenticateMark, Qt::CaseInsensitive))
        return;
    for (const QString &piece : splitMessages(text))
        feedMessage(piece);
}

QStringList AuthChallengeTracker::splitMessages(const QString &text) {
    static const QRegularExpression kStartLine(
        u"(?:^|\\n)(?=[ \\t]*(?:SIP/2\\.0[ \\t]+\\d{3}\\b|[A-Za-z]+[ \\t]+\\S+[ \\t]+SIP/2\\.0[ \\t]*\\r?(?:\\n|$)))"_s);
    QStringList pieces;
    qsizetype position = 0;
    QRegularExpressionMatchIterator it = kStartLine.globalMatch(text);
    while (it.hasNext()) {
        const qsizetype end = it.next().capturedEnd();
        if (end > position)
            pieces.append(text.mid(position, end - position));
        position = end;
    }
    pieces.append(text.mid(position));
    return pieces;
}

void AuthChallengeTracker::feedMessage(const QString &message) {
    if (!message.contains(kAuthenticateMark, Qt::CaseInsensitive))
        return;
    const QRegularExpressionMatch cseq = kCSeqHeader.match(message);
    const bool registration = cseq.hasMatch() && cseq.captured(1).compare(u"REGISTER"_s, Qt::CaseInsensitive) == 0;

    QString user;
    const QRegularExpressionMatch from = kFromHeader.match(message);
    if (from.hasMatch()) {
        const QRegularExpressionMatch sipUser = kSipUser.match(from.captured(1));
        if (sipUser.hasMatch())
            user = QUrl::fromPercentEncoding(sipUser.captured(1).toUtf8());
    }

    // Realms in order of first appearance, each with its distinct nonces.
    QStringList realms;
    QList<QStringList> nonces;
    QRegularExpressionMatchIterator it = kChallengeHeader.globalMatch(message);
    while (it.hasNext()) {
        const QString line = it.next().captured(0);
        const QString realm = parameter(line, u"realm"_s);
        const QString nonce = parameter(line, u"nonce"_s);
        qsizetype index = realms.indexOf(realm);
        if (index < 0) {
            realms.append(realm);
            nonces.append(QStringList());
            index = realms.size() - 1;
        }
        if (!nonce.isEmpty() && !nonces[index].contains(nonce))
            nonces[index].append(nonce);
    }
    for (qsizetype i = 0; i < realms.size(); ++i) {
        QList<Pending> &list = m_pending[Pair(user, realms.at(i))];
        list.append({nonces.at(i).join(u'\n'), registration});
        while (list.size() > MaxPendingPerPair)
            list.removeFirst();
    }
}

bool AuthChallengeTracker::hasPending(const QString &user, const QString &realm) const {
    return m_pending.contains(Pair(user, realm));
}

bool AuthChallengeTracker::hasPendingRegistration(const QString &user, const QString &realm) const {
    const auto found = m_pending.constFind(Pair(user, realm));
    if (found == m_pending.constEnd())
        return false;
    return std::any_of(found->cbegin(), found->cend(), [](const Pending &p) { return p.registration; });
}

QString AuthChallengeTracker::takeChallenge(const QString &user, const QString &realm, bool *wasRegistration) {
    if (wasRegistration)
        *wasRegistration = false;
    const auto found = m_pending.find(Pair(user, realm));
    if (found == m_pending.end() || found->isEmpty())
        return QString();
    const Pending oldest = found->takeFirst();
    if (wasRegistration)
        *wasRegistration = oldest.registration;
    if (found->isEmpty())
        m_pending.erase(found);
    return oldest.nonces;
}

QString AuthChallengeTracker::takeRegistrationChallenge(const QString &user, const QString &realm) {
    const auto found = m_pending.find(Pair(user, realm));
    if (found == m_pending.end())
        return QString();
    for (qsizetype i = 0; i < found->size(); ++i) {
        if (!found->at(i).registration)
            continue;
        const QString nonces = found->takeAt(i).nonces;
        if (found->isEmpty())
            m_pending.erase(found);
        return nonces;
    }
    return QString();
}

void AuthChallengeTracker::discardPending(const QString &user, const QString &realm) {
    m_pending.remove(Pair(user, realm));
}

void AuthChallengeTracker::discardPendingRegistrations(const QString &user) {
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.key().first == user)
            it->removeIf([](const Pending &p) { return p.registration; });
        it = it->isEmpty() ? m_pending.erase(it) : std::next(it);
    }
}

void AuthChallengeTracker::reset() {
    m_pending.clear();
}
