// What one text given to the running instance asks of it, read without acting: the command grammar and the link reading; any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tavrel {
class Address;
}

// The interpreter (CliModel) acts on a plan; the reading itself touches no call, window or
// setting, so that every text can be tried against it (the fuzz target "commands" does).
//
// What may act: a command text typed on a command line may run any command. A plan read from
// a link - the product's link schemes, their action and use-sips headers, command-named query
// parameters, and any text only found after base64- or percent-decoding - holds only "show"
// and "call" steps; every other word it names is refused.
namespace CommandPlan {

using Arguments = QHash<QString, QString>;

// One named argument of a command: the syntax line shows type 0 as "<str>" and any other as
// "<value>"; an optional one may be left out.
struct Argument {
    int type = 0;
    bool optional = false;
};

// One word of the grammar.
struct Entry {
    const char *description = nullptr;
    QHash<QString, Argument> arguments;
    bool acceptsOtherArguments = true;
};

// The six commands by word: show, call, bye, accept, decline, use-sips.
const std::map<QString, Entry> &grammar();

// The command word a text starts with (the product prefix dropped), empty when it names none;
// a text that names none is logged unless silent.
QString parseFunctionName(const QString &text, bool silent);
// The name=value and name "value" pairs of a text.
Arguments parseArgs(const QString &text);
// The decoded form of a text that is not a command: a command word as it is, a text with a URL
// scheme percent-decoded, anything else base64-decoded (undecodable characters dropped).
QByteArray decodeBase64Url(const QString &text);

// The words a link may run.
bool linkMayRun(const QString &word);

// One process to queue: the command word, its priority (1 sub-command, 0 main command) and its
// arguments.
struct Step {
    QString word;
    int priority = 0;
    Arguments arguments;
};

struct Plan {
    // The steps came out of a link (or a decoded text): only show and call are among them.
    bool fromLink = false;
    // In the order they were read; the queue orders them by priority.
    QList<Step> steps;
    // What was refused, in order, as the sender of the text is told.
    QStringList refusals;
    // A link of a scheme the program does not take: (the text, its scheme), for the window.
    std::optional<std::pair<QString, QString>> unsupportedScheme;
    // The reading got as far as the queue: its head runs (even when nothing was queued).
    bool runQueue = false;
};

// What the reading asks of the SDK: a link's address made into an address, and a text read as
// the dial reads it. Either may answer null.
struct AddressReader {
    std::function<std::shared_ptr<tavrel::Address>(const QString &)> create;
    std::function<std::shared_ptr<tavrel::Address>(const QString &)> interpret;
};

// The plan of a text that the click-to-call dispatcher did not take.
Plan read(const QString &text, const AddressReader &reader);

} // namespace CommandPlan
