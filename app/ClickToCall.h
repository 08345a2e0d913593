// Click-to-call links: the scheme test, the dial target a link names, and the dispatcher that takes a target to a dial through its hooks; the interpreter's thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Pure functions over Qt strings: nothing here knows the interpreter, the application object or
// the SDK. Everything the dispatcher needs from them comes through its hooks.
namespace ClickToCall {

// The product's own link scheme.
extern const QString kUrlScheme;
// The schemes whose texts are click-to-call links, lower case: tel, sip, sips, callto and ours.
const QStringList &linkSchemes();

// Whether the text starts with one of the link schemes (any letter case) and a colon. Nothing is
// trimmed: a leading space makes a text that is no link.
bool isLinkScheme(const QString &text);

// The dial target a link names: a phone number ("+" then 1 to 32 of 0-9, "*" and "#", the
// separators removed) or a SIP address without scheme, parameters or port. Empty when the text
// is not a link or names no acceptable target.
std::optional<QString> extractDialTarget(const QString &link);

// A target that reached the interpreter by another road than a click-to-call link (an address
// read from one of the product's other link schemes) is checked by the same rules, without
// percent-decoding: a text that is not already a clean target is refused.
std::optional<QString> validateCandidate(const QString &candidate);

class Dispatcher {
public:
    // Check: the gate has nothing fresh on the number and must have it checked first; the
    // three blocks tell the user why nothing was dialled.
    enum class Gate { Allow = 0, Override = 1, BlockDnc = 2, BlockHours = 3, BlockUnverified = 4, Check = 5 };
    enum class Result { NotLink = 0, Malformed = 1, Dialed = 2, AwaitingUser = 3, Blocked = 4, AwaitingCheck = 5 };
    // Called once with the user's answer; true only for an explicit yes.
    using Continuation = std::function<void(bool)>;

    // Each hook may be empty. placeCall is needed to dial at all, requestConfirmation on the
    // confirmation paths.
    struct Hooks {
        std::function<bool()> confirmationRequired;
        std::function<void(const QString &target, Continuation continuation)> requestConfirmation;
        std::function<void(const QString &target)> placeCall;
        std::function<void()> showWindow;
        std::function<Gate(const QString &target)> gate;
        std::function<void(const QString &target, Continuation continuation)> requestOverride;
        // why: the block the gate answered, as it answered it (never asked again to tell).
        std::function<void(const QString &target, Gate why)> notifyBlocked;
        std::function<void(const QString &target)> presentTarget;
        // Has the number checked and calls the continuation once the check has ended (its
        // argument is then ignored); the gate is asked again after it. Without this hook a
        // number to check is refused as unverified.
        std::function<void(const QString &target, Continuation continuation)> requestCheck;
    };

    explicit Dispatcher(Hooks hooks);

    // A link: NotLink for any other text, Malformed when it names no acceptable target; else the
    // window comes forward, the target is presented and goes through the gate and the user.
    Result handle(const QString &text) const;
    // The same road for a candidate target taken from another link form (validateCandidate).
    Result dial(const QString &candidate) const;

private:
    Result dispatch(const QString &target) const;

    Hooks m_hooks;
};

} // namespace ClickToCall
