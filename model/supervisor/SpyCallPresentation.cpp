/*
 * Turns the agent name of a supervision call into the texts shown for it. The name is trimmed and
 * checked for technical detail, then put behind the translated word; a name that fails the check
 * leaves that word alone.
 */
#include "SpyCallPresentation.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace quillet::supervisor::SpyCallPresentation {

namespace {
const QRegularExpression kSchemeLike(u"[a-zA-Z][a-zA-Z0-9+.-]*://"_s);
// The last label needs two letters directly after its dot, so "J. Smith" passes because of the
// space, while "J.Smith" counts as a host name. The second branch catches dotted numbers such as
// 10.0.0.5.
const QRegularExpression kHostLike(u"(?:[0-9A-Za-z-]+\\.)+[A-Za-z]{2,}|\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b"_s);
} // namespace

bool containsTechnicalDetail(const QString &text) {
    if (text.isEmpty())
        return false;
    if (text.contains(u'@'))
        return true;
    const QString lower = text.toLower();
    if (lower.contains(u"sip:"_s) || lower.contains(u"sips:"_s))
        return true;
    return kSchemeLike.match(text).hasMatch() || kHostLike.match(text).hasMatch();
}

QString sanitizeAgentName(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || containsTechnicalDetail(trimmed))
        return QString();
    return trimmed;
}

QString agentLabel(const QString &name) {
    const QString shown = sanitizeAgentName(name);
    if (shown.isEmpty())
        return QCoreApplication::translate("RururarEzov::SpyCallPresentation", "Supervision");
    return QCoreApplication::translate("RururarEzov::SpyCallPresentation", "Supervision \u2014 %1").arg(shown);
}

SpyCallDisplay spyDisplay(const QString &name) {
    const QString label = agentLabel(name);
    return {label, label, QString()};
}

} // namespace quillet::supervisor::SpyCallPresentation
