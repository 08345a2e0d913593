#include "ClickToCall.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace ClickToCall {

const QString kUrlScheme = u"rururarezov"_s;

namespace {
// An untrimmed candidate longer than this is refused before anything else is read from it.
constexpr qsizetype MaxCandidateLength = 320;

// The scheme of a link text in lower case; empty when there is no colon or it comes first.
QString schemeOf(const QString &text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0)
        return QString();
    return text.left(colon).toLower();
}

bool hasControlCharacter(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

std::optional<QString> validateTarget(QString candidate, bool percentDecode) {
    static const QRegularExpression numRe(u"^\\+?[0-9*#]{1,32}$"_s);
    static const QRegularExpression sipRe(u"^[A-Za-z0-9._+\\-]{1,64}@[A-Za-z0-9.\\-]{1,253}$"_s);

    if (percentDecode)
        candidate = QString::fromUtf8(QByteArray::fromPercentEncoding(candidate.toUtf8()));
    if (candidate.isEmpty())
        return std::nullopt;
    // The length counts the untrimmed text: padding cannot smuggle a longer candidate through.
    if (candidate.size() > MaxCandidateLength || hasControlCharacter(candidate.trimmed()))
        return std::nullopt;

    QString text = candidate.trimmed();
    if (text.startsWith(u"sip:"_s, Qt::CaseInsensitive))
        text.remove(0, 4);
    else if (text.startsWith(u"sips:"_s, Qt::CaseInsensitive))
        text.remove(0, 5);
    const qsizetype semicolon = text.indexOf(u';');
    if (semicolon >= 0)
        text.truncate(semicolon);

    if (text.contains(u'@')) {
        if (sipRe.match(text).hasMatch())
            return text;
        return std::nullopt;
    }
    static const QRegularExpression separators(u"[ ().\\-]"_s);
    text.remove(separators);
    if (numRe.match(text).hasMatch())
        return text;
    return std::nullopt;
}

bool c2cIsBlock(Dispatcher::Gate gate) {
    return gate == Dispatcher::Gate::BlockDnc || gate == Dispatcher::Gate::BlockHours ||
           gate == Dispatcher::Gate::BlockUnverified;
}

Dispatcher::Result c2cRoute(const Dispatcher::Hooks &hooks, const QString &target, bool checked);

void c2cRefuse(const Dispatcher::Hooks &hooks, const QString &target, Dispatcher::Gate why) {
    if (hooks.notifyBlocked)
        hooks.notifyBlocked(target, why);
}

// A number the gate could not judge is checked once; what the gate answers after the check
// routes it, and a number still unknown then is refused as unverified.
Dispatcher::Result c2cCheck(const Dispatcher::Hooks &hooks, const QString &target) {
    if (!hooks.requestCheck) {
        c2cRefuse(hooks, target, Dispatcher::Gate::BlockUnverified);
        return Dispatcher::Result::Blocked;
    }
    hooks.requestCheck(target, [hooks, target](bool) { c2cRoute(hooks, target, true); });
    return Dispatcher::Result::AwaitingCheck;
}

// After the user's yes the gate is asked again: the context may have changed while the question
// was open. A target the gate now blocks is reported, one that needs an override and has not had
// one is asked about again, one whose context has aged out is checked again; anything else is
// dialled.
Dispatcher::Continuation continuation(const Dispatcher::Hooks &hooks, const QString &target, bool overridden) {
    return [hooks, target, overridden](bool accepted) {
        if (!accepted)
            return;
        const Dispatcher::Gate gate = hooks.gate ? hooks.gate(target) : Dispatcher::Gate::Allow;
        if (c2cIsBlock(gate)) {
            c2cRefuse(hooks, target, gate);
            return;
        }
        if (gate == Dispatcher::Gate::Check) {
            c2cCheck(hooks, target);
            return;
        }
        if (gate == Dispatcher::Gate::Override && !overridden) {
            auto ask = hooks.requestOverride ? hooks.requestOverride : hooks.requestConfirmation;
            if (ask)
                ask(target, continuation(hooks, target, true));
            return;
        }
        if (hooks.placeCall)
            hooks.placeCall(target);
    };
}

Dispatcher::Result c2cRoute(const Dispatcher::Hooks &hooks, const QString &target, bool checked) {
    if (hooks.gate) {
        const Dispatcher::Gate gate = hooks.gate(target);
        if (c2cIsBlock(gate)) {
            c2cRefuse(hooks, target, gate);
            return Dispatcher::Result::Blocked;
        }
        if (gate == Dispatcher::Gate::Check) {
            if (!checked)
                return c2cCheck(hooks, target);
            c2cRefuse(hooks, target, Dispatcher::Gate::BlockUnverified);
            return Dispatcher::Result::Blocked;
        }
        if (gate == Dispatcher::Gate::Override) {
            // The confirmation setting is not consulted: an override is always asked for.
            auto ask = hooks.requestOverride ? hooks.requestOverride : hooks.requestConfirmation;
            if (ask)
                ask(target, continuation(hooks, target, true));
            return Dispatcher::Result::AwaitingUser;
        }
    }
    if (hooks.confirmationRequired && !hooks.confirmationRequired()) {
        if (hooks.placeCall)
            hooks.placeCall(target);
        return Dispatcher::Result::Dialed;
    }
    if (hooks.requestConfirmation)
        hooks.requestConfirmation(target, continuation(hooks, target, false));
    return Dispatcher::Result::AwaitingUser;
}
} // namespace

const QStringList &linkSchemes() {
    static const QStringList schemes = {u"tel"_s, u"sip"_s, u"sips"_s, u"callto"_s, kUrlScheme};
    return schemes;
}

bool isLinkScheme(const QString &text) {
    const QString scheme = schemeOf(text);
    return !scheme.isEmpty() && linkSchemes().contains(scheme);
}

std::optional<QString> extractDialTarget(const QString &link) {
    if (!isLinkScheme(link))
        return std::nullopt;
    const QString scheme = schemeOf(link);
    QString rest = link.mid(link.indexOf(u':') + 1);
    QString query;
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }
    if (rest.startsWith(u"//"_s))
        rest.remove(0, 2);

    if (scheme != kUrlScheme)
        return validateTarget(rest, true);
    if (!rest.isEmpty() && rest.compare(u"call"_s, Qt::CaseInsensitive) != 0)
        return validateTarget(rest, true);
    // The first key present decides; its value is decoded once, by the query rules.
    const QUrlQuery items(query);
    for (const QString &key : {u"number"_s, u"to"_s, u"sip-address"_s}) {
        if (items.hasQueryItem(key))
            return validateTarget(items.queryItemValue(key, QUrl::FullyDecoded), false);
    }
    return std::nullopt;
}

std::optional<QString> validateCandidate(const QString &candidate) {
    return validateTarget(candidate, false);
}

Dispatcher::Dispatcher(Hooks hooks) : m_hooks(std::move(hooks)) {
}

Dispatcher::Result Dispatcher::handle(const QString &text) const {
    if (!isLinkScheme(text))
        return Result::NotLink;
    const std::optional<QString> target = extractDialTarget(text);
    if (!target)
        return Result::Malformed;
    return dispatch(*target);
}

Dispatcher::Result Dispatcher::dial(const QString &candidate) const {
    const std::optional<QString> target = validateCandidate(candidate);
    if (!target)
        return Result::Malformed;
    return dispatch(*target);
}

Dispatcher::Result Dispatcher::dispatch(const QString &target) const {
    if (m_hooks.showWindow)
        m_hooks.showWindow();
    if (m_hooks.presentTarget)
        m_hooks.presentTarget(target);
    return c2cRoute(m_hooks, target, false);
}

} // namespace ClickToCall
