/*
 * Reduces a dialled text or a stored call address to a number, and judges a number by the
 * do-not-call mark in its cached context. The cache is read under the normalised number, so a
 * context has to be stored under that same form to be found. One process-wide gate is swapped and
 * read under a mutex.
 */
#include "PreDialGate.h"

#include "tool/number/AddressParts.h"

#include <QJsonValue>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QMutex PreDialGate::s_mutex;
std::shared_ptr<PreDialGate> PreDialGate::s_shared;

QString PreDialGate::decisionName(Decision decision) {
    switch (decision) {
    case Decision::Allow:
        return u"allow"_s;
    case Decision::Confirm:
        return u"confirm"_s;
    case Decision::BlockDnc:
        return u"block-dnc"_s;
    case Decision::BlockHours:
        return u"block-hours"_s;
    }
    return u"allow"_s;
}

PreDialGate::PreDialGate(std::shared_ptr<PreDialCache> cache, CountryFunction defaultCountry)
    : m_cache(std::move(cache)), m_defaultCountry(std::move(defaultCountry)) {
}

QString PreDialGate::normalize(const QString &number) {
    const QString trimmed = number.trimmed();
    // An international number keeps its "+".
    QString digits = trimmed.startsWith(u'+') ? u"+"_s : QString();
    // QChar::isDigit also accepts non-ASCII digits, hence the second test. "+1 (20) 3-4" gives
    // "+12034"; "0044 20" gives "004420", a different key from "+4420".
    for (const QChar c : trimmed)
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    return digits == u"+"_s ? QString() : digits;
}

QString PreDialGate::numberInAddress(const QString &address) {
    // The URI is found as the formatter finds it, so the gate decides on the number that is
    // shown and dialled, not on one in the display name ("\"<sip:1@x>\" <sip:2@y>").
    QString user = addressWithoutDecoration(address);
    const int at = user.lastIndexOf(u'@');
    if (at >= 0)
        user = user.left(at);
    // Decoded only after the cut at "@", so an encoded "%40" is not taken for the separator;
    // "%2B4930@host" gives "+4930".
    user = QString::fromUtf8(QByteArray::fromPercentEncoding(user.toUtf8())).trimmed();
    static const QRegularExpression number(u"^\\+?[0-9 \\t\\x{00A0}().\\-/]*[0-9][0-9 \\t\\x{00A0}().\\-/]*$"_s);
    return number.match(user).hasMatch() ? user : QString();
}

PreDialGate::Decision PreDialGate::decide(const QString &number) const {
    if (!m_cache)
        return Decision::Allow;
    const auto context = m_cache->fresh(normalize(number));
    if (!context)
        return Decision::Allow;
    // A missing or non-boolean mark does not block.
    const QJsonValue dnc = context->value(u"dnc"_s);
    return dnc.isBool() && dnc.toBool() ? Decision::BlockDnc : Decision::Allow;
}

std::shared_ptr<PreDialGate> PreDialGate::shared() {
    // The returned copy keeps its gate alive even when another is set meanwhile.
    QMutexLocker locker(&s_mutex);
    return s_shared;
}

void PreDialGate::setShared(std::shared_ptr<PreDialGate> gate) {
    QMutexLocker locker(&s_mutex);
    s_shared = std::move(gate);
}
