// Texts handed to the running instance (command lines and links): a link never ends, answers or
// declines a call. The click-to-call dispatcher places a call only once the gate allows it and
// the user agreed when asked, and otherwise only asks, shows the window or refuses; a text it
// does not take becomes steps of "show" and "call" alone unless it was typed as a command.
#include "app/ClickToCall.h"
#include "app/CommandPlan.h"
#include "fuzz/FuzzCheck.h"
#include "sdk/Address.h"

#include <QRegularExpression>

namespace {

using Dispatcher = ClickToCall::Dispatcher;

// What a dispatch did, for one answer of the gate and of the user.
struct Outcome {
    Dispatcher::Result result = Dispatcher::Result::NotLink;
    int placed = 0;
    int asked = 0;
    int checked = 0;
};

Outcome dispatch(const QString &text, Dispatcher::Gate gate, bool confirmation, bool userAgrees) {
    Outcome outcome;
    Dispatcher::Hooks hooks;
    hooks.confirmationRequired = [confirmation] { return confirmation; };
    hooks.requestConfirmation = [&outcome, userAgrees](const QString &, Dispatcher::Continuation next) {
        ++outcome.asked;
        next(userAgrees);
    };
    hooks.requestOverride = [&outcome, userAgrees](const QString &, Dispatcher::Continuation next) {
        ++outcome.asked;
        next(userAgrees);
    };
    hooks.placeCall = [&outcome](const QString &) { ++outcome.placed; };
    hooks.showWindow = [] {};
    hooks.gate = [gate](const QString &) { return gate; };
    hooks.notifyBlocked = [](const QString &, Dispatcher::Gate) {};
    hooks.presentTarget = [](const QString &) {};
    // The check ends at once; the gate, asked again, answers as before.
    hooks.requestCheck = [&outcome](const QString &, Dispatcher::Continuation next) {
        ++outcome.checked;
        if (outcome.checked > 1)
            return;
        next(true);
    };
    const Dispatcher dispatcher(hooks);
    outcome.result = dispatcher.handle(text);
    return outcome;
}

// The dial a link may make is made under the gate: a block places nothing, a number still
// unverified after its check places nothing, a question the user declines places nothing, and
// nothing is placed twice.
void checkDispatcher(const QString &text) {
    using Gate = Dispatcher::Gate;
    for (const Gate block : {Gate::BlockDnc, Gate::BlockHours, Gate::BlockUnverified})
        FUZZ_CHECK(dispatch(text, block, false, true).placed == 0, "a blocked number is never called");
    const Outcome unchecked = dispatch(text, Gate::Check, false, true);
    FUZZ_CHECK(unchecked.placed == 0, "a number the gate could not verify is never called");
    FUZZ_CHECK(unchecked.checked <= 1, "a check that ended is not asked for again");
    FUZZ_CHECK(dispatch(text, Gate::Allow, true, false).placed == 0, "a declined confirmation calls no one");
    FUZZ_CHECK(dispatch(text, Gate::Override, false, false).placed == 0, "a declined override calls no one");
    const Outcome allowed = dispatch(text, Gate::Allow, false, true);
    FUZZ_CHECK(allowed.placed <= 1, "one link places one call at most");
    const Outcome confirmed = dispatch(text, Gate::Allow, true, true);
    FUZZ_CHECK(confirmed.placed <= confirmed.asked, "a confirmed link calls only after asking");
}

// Typed commands start with one of the command words, perhaps with the product prefix; any
// other text is read as a link.
bool typedAsCommand(const QString &text) {
    static const QRegularExpression word(QStringLiteral("^\\s*([a-z-]+)"));
    const QRegularExpressionMatch match = word.match(text.toLower());
    if (!match.hasMatch())
        return false;
    QString name = match.captured(1);
    if (name.startsWith(QStringLiteral("rururarezov-")))
        name.remove(QStringLiteral("rururarezov-"));
    return CommandPlan::grammar().count(name) > 0;
}

void checkPlan(const QString &text) {
    CommandPlan::AddressReader reader;
    reader.create = [](const QString &address) {
        return tavrel::Address::parse(address.toStdString());
    };
    // The dial's own reading needs a running core; the plan only needs some address back.
    reader.interpret = [](const QString &address) {
        const auto made = tavrel::Address::parse(address.toStdString());
        return made ? made : tavrel::Address::parse("sip:" + address.toStdString());
    };
    const CommandPlan::Plan plan = CommandPlan::read(text, reader);
    const bool typed = typedAsCommand(text);
    FUZZ_CHECK(!typed || !plan.fromLink, "a typed command is read as one");
    FUZZ_CHECK(typed || plan.fromLink || plan.steps.isEmpty(), "only a typed command word runs as a command");
    for (const CommandPlan::Step &step : plan.steps) {
        FUZZ_CHECK(CommandPlan::grammar().count(step.word) == 1, "every step is a command of the grammar");
        if (plan.fromLink)
            FUZZ_CHECK(step.word == QStringLiteral("show") || step.word == QStringLiteral("call"),
                       "a link only shows the window or dials: it never ends, answers or declines a call");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    checkDispatcher(text);
    // The interpreter reads a text into a plan only when the dispatcher did not take it.
    if (dispatch(text, Dispatcher::Gate::Allow, false, true).result == Dispatcher::Result::NotLink)
        checkPlan(text);
    return 0;
}
