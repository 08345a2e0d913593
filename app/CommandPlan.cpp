/*
 * Turns one text, typed as a command or carried by a link, into a Plan of steps and refusals; it
 * queues steps but runs none. read looks for a command word in the text as given, then in its
 * decoded form, and hands what still names no command to readLink. That finds the scheme, the
 * address and the word, then goes on to readUri or readUrl, depending on whether an SDK address
 * could be made. Steps go through queue, which holds a plan marked fromLink to show and call, so
 * the mark has to be set before the first step is queued.
 */
#include "CommandPlan.h"

#include "app/CommandFrame.h"
#include "sdk/Address.h"
#include "tool/number/AddressParts.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace CommandPlan {

namespace {
// The product's link-scheme word; a command word or an argument name may carry it and a dash.
const QString PlanProductWord = u"rururarezov"_s;
// Globals of one file are made in the order they stand, so PlanProductWord has to come before the
// constants built from it.
const QString PlanProductPrefix = PlanProductWord + u'-';
const QString PlanSipAddressKey = u"sip-address"_s;
const QString PlanActionHeader = PlanProductWord + u"-action"_s;
const QString PlanUseSipsHeader = PlanProductWord + u"-use-sips"_s;
const QString PlanRetiredScheme = PlanProductWord + u"-config"_s;
const QString PlanShowWord = u"show"_s;
const QString PlanCallWord = u"call"_s;

QString planLog() {
    return u"[CliModel]: %1"_s;
}

// Texts that come from outside may hold numbers and addresses: logged through the redaction,
// and any character a console cannot show written as its code.
QString outsideText(const QString &text) {
    // Escaping runs first, so the redaction reads the text with its control characters already
    // written out.
    return PrivacyPolicy::redactLog(CommandFrame::printable(text));
}

const QRegularExpression &functionNamePattern() {
    // Matches lower case only, so the text is lowered before the match. The run of letters and
    // dashes is taken whole: "show-me" gives "show-me", which is no command, and not "show".
    static const QRegularExpression pattern(u"^\\s*([a-z-]+)\\s*"_s);
    return pattern;
}

const QRegularExpression &argumentsPattern() {
    // Group 1 is the name, group 2 a quoted value without its quotes, group 3 a value up to the
    // next blank. A blank separates as well as "=" does, so "a b" reads as a with the value b. A
    // backslash before a quote keeps the quoted value open and stays in the captured text.
    static const QRegularExpression pattern(
        u"(?:(?:([\\w-]+)\\s*)(?:=|\\s)(?:\"([^\"\\\\]*(?:\\\\.[^\"\\\\]*)*)\"|([^\\s]+)\\s*))"_s);
    return pattern;
}

const QStringList &validSchemes() {
    // readLink compares these with a lowered scheme, so an entry has to be in lower case to match.
    static const QStringList schemes = {PlanProductWord,
                                        u"sip"_s,
                                        u"sip-"_s + PlanProductWord,
                                        u"sips"_s,
                                        u"sips-"_s + PlanProductWord,
                                        PlanProductPrefix + u"sip"_s,
                                        PlanProductPrefix + u"sips"_s,
                                        u"tel"_s,
                                        u"callto"_s};
    return schemes;
}

const QStringList &deprecatedSchemes() {
    // An entry here has to be in validSchemes too: that test comes first in readLink, and this
    // list adds no more than a warning.
    static const QStringList schemes = {u"sips-"_s + PlanProductWord};
    return schemes;
}

QString sipArgumentsWarning() {
    return u"sip and sips scheme does not take arguments into account anymore. Use sip-%1 instead."_s.arg(
        PlanProductWord);
}

QString methodDeprecationWarning() {
    return u"\"method\" argument is deprecated. Use \"%1\" instead."_s.arg(PlanActionHeader);
}

// The SDK takes and gives std::string; this and toSdk convert through UTF-8, so characters beyond
// ASCII survive the trip.
QString fromSdk(const std::string &text) {
    return QString::fromStdString(text);
}

std::string toSdk(const QString &text) {
    return text.toStdString();
}

// Built with the program, before any thread can read them.
[[maybe_unused]] const bool s_planPatternsBuilt =
    (grammar(), functionNamePattern(), argumentsPattern(), validSchemes(), deprecatedSchemes(), true);

// Queues a step; a step out of a link runs only when its word may.
void queue(Plan &plan, const QString &word, int priority, Arguments arguments) {
    // An unknown word is dropped without a refusal, while a known word that a link may not run
    // leaves one. A link with "bye=*" in its query therefore gets a refusal, and its permitted
    // steps stay queued.
    if (!grammar().count(word))
        return;
    if (plan.fromLink && !linkMayRun(word)) {
        plan.refusals << u"A link may only show the window or dial; `%1` refused."_s.arg(word);
        return;
    }
    plan.steps.append(Step{word, priority, std::move(arguments)});
}

// The sub-commands of the address's query and the word with the address.
void readUri(Plan &plan, const QString &word, const QString &addressText, Arguments arguments,
             const AddressReader &reader) {
    // The query is read before the address, so sub-commands stand ahead of the main word and stay
    // in the plan even when no address can be made.
    const QString query = QUrl(addressText, QUrl::TolerantMode).query();
    qInfo().noquote() << planLog().arg(u"CliModel : execute uri : %1"_s.arg(outsideText(query)));
    // An empty query splits into one empty parameter, which gives no pairs and queues nothing.
    for (const QString &parameter : query.split(u'&')) {
        qDebug().noquote() << planLog().arg(
            u"CliModel : Detecting parameter : %1"_s.arg(outsideText(parameter.section(u'=', 0, 0))));
        const Arguments pairs = parseArgs(parameter);
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
            // Silent, because a query also holds names that are no commands, such as "method";
            // those are passed over. The product prefix is dropped in the lookup, so
            // "rururarezov-show=1" names show.
            const QString sub = parseFunctionName(it.key(), true);
            if (sub.isEmpty())
                continue;
            const QString value = QString::fromUtf8(decodeBase64Url(it.value()));
            queue(plan, sub, 1, {{sub, value}});
            qDebug().noquote() << planLog().arg(u"parsing parameters"_s) << sub << outsideText(value);
        }
    }
    // What follows "?" was read above, so the reader gets the address without it.
    QString bare = addressText.section(u'?', 0, 0);
    if (bare.startsWith(u"sip:"_s))
        bare.remove(u"sip:"_s);
    const auto address = reader.interpret ? reader.interpret(bare) : nullptr;
    const QString uriOnly = address ? fromSdk(address->asStringUriOnly()) : QString();
    qInfo().noquote() << planLog().arg(u"CliModel: getting sip address "_s)
                      << (address ? outsideText(uriOnly) : u"null !"_s);
    if (!address) {
        qWarning().noquote() << planLog().arg(u"CliModel: Could not get sip address from"_s)
                             << outsideText(arguments.value(PlanSipAddressKey)) << u"; not adding process"_s;
        return;
    }
    arguments.insert(PlanSipAddressKey, uriOnly);
    queue(plan, word, 0, arguments);
}

// The same for a text from which no SDK address could be made.
void readUrl(Plan &plan, const QString &word, const QString &text, const AddressReader &reader) {
    // For "tel:5?rururarezov-show=1" the query is "rururarezov-show=1" and the address "5". A text
    // without "?" is taken as a query as a whole and gives no address.
    const QStringList parts = text.split(u'?');
    const QString query = parts.size() >= 2 ? parts.at(1) : text;
    QString addressPart;
    // This is the piece between the first and second colon: "callto:bob@host:5061" before the "?"
    // gives "bob@host", so the port is not carried on.
    if (parts.size() >= 2 && parts.first().contains(u':'))
        addressPart = parts.first().section(u':', 1, 1);
    qDebug().noquote() << planLog().arg(u"CliModel : execute url : %1"_s.arg(outsideText(query)));
    for (const QString &parameter : query.split(u'&')) {
        qDebug().noquote() << planLog().arg(
            u"CliModel : Detecting parameter : %1"_s.arg(outsideText(parameter.section(u'=', 0, 0))));
        const Arguments pairs = parseArgs(parameter);
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
            QString name = it.key();
            if (name.startsWith(PlanProductPrefix))
                name.remove(PlanProductPrefix);
            const QString sub = parseFunctionName(name, true);
            if (sub.isEmpty())
                continue;
            const QString value = QString::fromUtf8(decodeBase64Url(it.value()));
            // The word queued comes lowered from the lookup, while the argument keeps the letter
            // case the link gave its name.
            queue(plan, sub, 1, {{name, value}});
            qDebug().noquote() << planLog().arg(u"parsing parameters"_s) << name << outsideText(value);
        }
    }
    // Without an address part the main word is still queued, with no arguments; an address part
    // that cannot be interpreted drops it below.
    if (addressPart.isEmpty()) {
        queue(plan, word, 0, {});
        return;
    }
    const auto address = reader.interpret ? reader.interpret(addressPart) : nullptr;
    if (!address) {
        qWarning().noquote() << planLog().arg(u"CliModel: Could not get sip address from"_s)
                             << outsideText(addressPart) << u"; not adding process"_s;
        return;
    }
    queue(plan, word, 0, {{PlanSipAddressKey, fromSdk(address->asStringUriOnly())}});
}

// A text that names no command: a link of one of the product's schemes.
void readLink(Plan &plan, QString text, const AddressReader &reader) {
    // 1. The product's scheme, decoded from a link: read as a sip address.
    if (text.startsWith(PlanProductWord + u':', Qt::CaseInsensitive)) {
        QString rest = text.mid(PlanProductWord.size() + 1);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        text = u"sip:"_s + rest;
    }
    // 2. A sip link's query is not read.
    if (text.startsWith(u"sip:"_s) || text.startsWith(u"sips:"_s)) {
        // A lone trailing "?" has an empty query and is left in place.
        if (!text.section(u'?', 1, 1).isEmpty()) {
            qWarning().noquote() << planLog().arg(sipArgumentsWarning());
            text.truncate(text.indexOf(u'?'));
            qInfo().noquote() << planLog().arg(u"Command has been reduced to "_s + outsideText(text));
        }
    }
    // 3. The scheme.
    QString scheme = u"sip"_s;
    QString uri;
    QStringList parts = text.split(u':');
    // A text without a colon keeps the default scheme sip: "bob" becomes "sip:bob".
    if (parts.size() < 2) {
        uri = u"sip:"_s + text;
    } else {
        scheme = parts.first().toLower();
        // Tested before the list of valid schemes, where it is missing; otherwise it would be
        // reported as unsupported instead of being ignored.
        if (scheme == PlanRetiredScheme) {
            qInfo().noquote() << planLog().arg(u"Scheme %1 is no longer supported; silently ignoring."_s.arg(scheme));
            return;
        }
        qInfo().noquote() << planLog().arg(u"Using scheme %1"_s.arg(outsideText(scheme)));
        if (!validSchemes().contains(scheme)) {
            const QString message = u"Not a valid URI: `%1` Unsupported scheme: `%2`."_s;
            qWarning().noquote() << planLog().arg(message.arg(outsideText(text), outsideText(scheme)));
            // The plan carries the text and scheme as they came; the redaction above applies to
            // the log line.
            plan.unsupportedScheme = std::make_pair(text, scheme);
            return;
        }
        if (deprecatedSchemes().contains(scheme)) {
            qWarning().noquote() << planLog().arg(
                scheme + u"is deprecated. It will be removed in a further version. Use sip-%1 instead."_s.arg(
                             PlanProductWord));
        }
        // The address is made from a sip URI whatever the link's scheme: "tel:+4930" becomes
        // "sip:+4930". The variable scheme keeps the original, which decides below whether headers
        // and arguments count.
        parts[0] = u"sip"_s;
        uri = parts.join(u':');
    }
    const bool sipScheme = scheme == u"sip"_s || scheme == u"sips"_s;

    // 4. The address.
    QString addressText = uri;
    std::shared_ptr<tavrel::Address> address;
    if (isBareUserName(uri)) {
        address = reader.create ? reader.create(uri + u"@placeholder.invalid"_s) : nullptr;
        // An address whose domain cannot be cleared keeps the URI: the placeholder domain must
        // never reach the dial.
        if (address && address->setDomain(std::string())) {
            // An empty result would leave nothing to dial, so the URI is kept in that case too.
            const QString made = fromSdk(address->asString());
            if (!made.isEmpty())
                addressText = made;
        }
    } else if (reader.create) {
        address = reader.create(uri);
    }
    qInfo().noquote() << planLog().arg(u"Detecting URI command: `%1`…"_s.arg(outsideText(text)));

    // 5. The command word.
    QString word;
    if (address) {
        const auto header = [&](const QString &name) { return fromSdk(address->getHeader(toSdk(name))); };
        const QString method = header(u"method"_s);
        const QString action = header(PlanActionHeader);
        const QString useSips = header(PlanUseSipsHeader);
        // Outside the sip and sips schemes the order is method, then action, then use-sips, and a
        // link with none of them dials. With the headers method "show" and action "call" the word
        // is show.
        if (!method.isEmpty() || !action.isEmpty() || !useSips.isEmpty()) {
            // Step 2 looks for lower-case prefixes, but scheme has been lowered since.
            // "SIP:bob@host?method=show" therefore still has its query here, and this branch keeps
            // the rule that a sip link dials.
            if (sipScheme) {
                qWarning().noquote() << planLog().arg(sipArgumentsWarning());
                word = PlanCallWord;
            } else if (!method.isEmpty()) {
                qWarning().noquote() << planLog().arg(methodDeprecationWarning());
                word = method;
            } else if (!action.isEmpty()) {
                word = action;
            } else {
                word = u"use-sips"_s;
            }
        } else {
            word = PlanCallWord;
        }
    } else {
        // With no address to ask for headers, the link's own query is searched by hand. A link
        // without a query leaves the word empty and is refused below.
        const QStringList pieces = text.split(u'?');
        if (pieces.size() > 1) {
            if (sipScheme) {
                qWarning().noquote() << planLog().arg(sipArgumentsWarning());
                word = PlanCallWord;
            } else {
                for (const QString &parameter : pieces.at(1).split(u'&')) {
                    // The first parameter that yields a word decides; later ones cannot change it.
                    if (!word.isEmpty())
                        break;
                    const QStringList pair = parameter.split(u'=');
                    const QString name = pair.first();
                    const QString value = pair.size() > 1 ? pair.at(1) : QString();
                    if (name == u"method"_s && !value.isEmpty()) {
                        qWarning().noquote() << planLog().arg(methodDeprecationWarning());
                        word = value;
                    } else if (name.startsWith(PlanProductPrefix) && !value.isEmpty()) {
                        // The name itself can be the command: "rururarezov-show=1" gives show.
                        // With "rururarezov-action=show" the name leaves "action", and the command
                        // is taken from the value instead.
                        word = QString(name).remove(PlanProductPrefix);
                        qInfo().noquote() << planLog().arg(u"Detecting parameter method"_s) << word;
                        if (word == u"action"_s) {
                            word = value;
                            qInfo().noquote() << planLog().arg(u"Using method"_s) << outsideText(word);
                        }
                    }
                }
                if (word.isEmpty())
                    word = PlanCallWord;
            }
        }
    }
    // Header and parameter values come in any letter case, while the grammar's keys and linkMayRun
    // compare in lower case.
    word = word.toLower();
    if (word.isEmpty()) {
        plan.refusals << u"There is no method set in `%1`."_s.arg(outsideText(text));
        return;
    }
    const auto entry = grammar().find(word);
    if (entry == grammar().end()) {
        plan.refusals << u"This command doesn't exist: `%1`."_s.arg(outsideText(word));
        return;
    }
    // Checked here as well as in queue, so a refused word returns before its address is
    // interpreted, its sub-commands are read or runQueue is set.
    if (!linkMayRun(word)) {
        plan.refusals << u"A link may only show the window or dial; `%1` refused."_s.arg(word);
        return;
    }

    // 6. Arguments and queueing.
    if (address) {
        qInfo().noquote() << planLog().arg(u"scheme is"_s) << outsideText(scheme);
        Arguments arguments;
        // A sip or sips link takes no argument values from its headers; readUri still adds the
        // address itself, so the call has its target.
        if (!entry->second.arguments.isEmpty() && sipScheme) {
            qWarning().noquote() << planLog().arg(u"This scheme does not support arguments"_s);
        } else {
            for (auto it = entry->second.arguments.cbegin(); it != entry->second.arguments.cend(); ++it)
                arguments.insert(it.key(), fromSdk(address->getHeader(toSdk(it.key()))));
        }
        readUri(plan, word, addressText, arguments, reader);
    } else {
        readUrl(plan, word, text, reader);
    }
    // Reached even when the main word was not queued for want of an address, so runQueue does not
    // promise that steps holds anything.
    plan.runQueue = true;
}
} // namespace

const std::map<QString, Entry> &grammar() {
    // Only literals here: the interpreter's table is built from this one while the program's
    // globals are still being made, in an order across files nobody chooses.
    static const std::map<QString, Entry> table = {
        {u"show"_s, Entry{QT_TRANSLATE_NOOP("CliModel", "show_function_description"), {}, true}},
        {u"call"_s,
         Entry{QT_TRANSLATE_NOOP("CliModel", "call_function_description"), {{u"sip-address"_s, Argument{0, false}}},
               true}},
        {u"bye"_s, Entry{QT_TRANSLATE_NOOP("CliModel", "bye_function_description"), {}, true}},
        {u"accept"_s, Entry{QT_TRANSLATE_NOOP("CliModel", "accept_function_description"), {}, true}},
        {u"decline"_s, Entry{QT_TRANSLATE_NOOP("CliModel", "decline_function_description"), {}, true}},
        {u"use-sips"_s, Entry{QT_TRANSLATE_NOOP("CliModel", "use_sips_function_description"), {}, true}},
    };
    return table;
}

// A list of what is permitted: a word added to the grammar stays closed to links until it is named
// here. The comparison is exact, so the word has to be lowered and without the product prefix.
bool linkMayRun(const QString &word) {
    return word == PlanShowWord || word == PlanCallWord;
}

QString parseFunctionName(const QString &text, bool silent) {
    // Returns the bare grammar word or an empty string: "Call sip-address=x" and
    // "rururarezov-call" both give "call", while "tel:5" stops at the colon, gives "tel" and is no
    // command. That empty result is what sends a text on to be read as a link.
    const QRegularExpressionMatch match = functionNamePattern().match(text.toLower());
    if (!match.hasMatch()) {
        if (!silent)
            qWarning().noquote() << planLog().arg(
                u"Unable to parse function name of command: `%1`."_s.arg(outsideText(text)));
        return QString();
    }
    QString word = match.captured(1);
    if (word.startsWith(PlanProductPrefix))
        word.remove(PlanProductPrefix);
    if (grammar().count(word)) {
        qDebug().noquote() << planLog().arg(u"Function parsed : %1"_s.arg(word));
        return word;
    }
    if (!silent)
        qWarning().noquote() << planLog().arg(u"This command doesn't exist: `%1`."_s.arg(outsideText(word)));
    return QString();
}

Arguments parseArgs(const QString &text) {
    Arguments arguments;
    QRegularExpressionMatchIterator it = argumentsPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        // Group 2 is empty both for an unquoted value and for an empty quoted one. In the second
        // case group 3 is empty too, so name="" still gives an empty value.
        const QString value = match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
        qInfo().noquote() << planLog().arg(u"arg parsed"_s) << outsideText(name) << outsideText(value);
        arguments.insert(name, value);
    }
    return arguments;
}

QByteArray decodeBase64Url(const QString &text) {
    // The order of the tests matters. A command word comes first because "show" and "call" are
    // also valid base64 and would decode to other bytes; a text with a scheme comes next, since a
    // link is percent-encoded and not base64.
    if (grammar().count(text))
        return text.toLocal8Bit();
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return QByteArray::fromPercentEncoding(text.toUtf8());
    // "c2hvdw==" decodes to "show". By default fromBase64 skips characters outside its alphabet
    // and reports no error, so read has to judge the result itself.
    return QByteArray::fromBase64(text.toUtf8());
}

Plan read(const QString &input, const AddressReader &reader) {
    Plan plan;
    QString text = input;
    // A text that only becomes a command once decoded came out of a link.
    QString word = parseFunctionName(text, false);
    // A text that starts with a command word is not decoded, and its plan is not marked as coming
    // from a link, so bye, accept and decline remain open to it.
    if (word.isEmpty()) {
        const QByteArray decoded = decodeBase64Url(text);
        // Stateless makes a sequence cut off at the end count as an error, so a truncated text is
        // refused below.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(decoded);
        // Bytes that decode to no readable text are no command and no link: nothing to act on.
        if (utf8.hasError() || text.isEmpty() || !CommandFrame::isPrintable(text)) {
            plan.refusals << u"Refused a text that is neither a command nor a link."_s;
            return plan;
        }
        // Marked before the word is looked up again, so that decoding cannot widen what a link may
        // do: "Ynll" decodes to "bye", which queue then refuses.
        plan.fromLink = true;
        word = parseFunctionName(text, false);
    }
    if (word.isEmpty()) {
        plan.fromLink = true;
        readLink(plan, text, reader);
        return plan;
    }

    qInfo().noquote() << planLog().arg(u"Detecting cli command: `%1`…"_s.arg(outsideText(text)));
    // The grammar reads what follows the command word, so that "call sip-address=<address>"
    // gives the main command its address.
    static const QRegularExpression leadingWord(u"^\\s*[A-Za-z-]+"_s);
    const QRegularExpressionMatch lead = leadingWord.match(text);
    // The command word is cut off because a blank also separates a name from its value. Read
    // whole, "call sip-address=bob" would give the one pair call with the value "sip-address=bob",
    // and the address would be lost.
    const Arguments pairs = parseArgs(lead.hasMatch() ? text.mid(lead.capturedEnd()) : text);
    Arguments mainArguments;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        // A pair named after a command becomes a step of its own and the rest belong to the main
        // word: "call sip-address=bob show=1" queues show with priority 1, then call with the
        // address and priority 0.
        const QString sub = parseFunctionName(it.key(), true);
        if (sub.isEmpty()) {
            mainArguments.insert(it.key(), it.value());
            continue;
        }
        queue(plan, sub, 1, {{it.key(), it.value()}});
    }
    // Queued last because its arguments are complete only after the loop; priority 0 sets it apart
    // from the sub-commands' 1.
    queue(plan, word, 0, mainArguments);
    plan.runQueue = true;
    return plan;
}

} // namespace CommandPlan
