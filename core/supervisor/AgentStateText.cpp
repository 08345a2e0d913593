#include "AgentStateText.h"

using namespace Qt::StringLiterals;

namespace {
// The state as the console may spell it ("On Call", "on-call", "ON_CALL"): lower case, letters
// and digits only.
QString agentStateKey(const QString &state) {
    QString key;
    for (const QChar c : state)
        if (c.isLetterOrNumber())
            key += c.toLower();
    return key;
}
} // namespace

QString AgentStateText::forState(const QString &state) {
    const QString trimmed = state.trimmed();
    if (trimmed.isEmpty())
        return tr("Unknown");
    const QString key = agentStateKey(trimmed);
    if (key == u"available"_s)
        return tr("Available");
    if (key == u"oncall"_s)
        return tr("On a call");
    if (key == u"wrapup"_s)
        return tr("Wrap-up");
    if (key == u"break"_s || key == u"onbreak"_s)
        return tr("Break");
    QString words = trimmed;
    words.replace(u'_', u' ');
    words = words.simplified();
    if (words.isEmpty())
        return tr("Unknown"); // underscores only
    if (words == words.toUpper())
        words = words.toLower();
    if (words == words.toLower())
        words[0] = words[0].toUpper();
    return words;
}
