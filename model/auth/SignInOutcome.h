// The vocabulary every sign-in road shares: failure classes, the three texts the sign-in screen
// shows, the offline check and the TLS-pin wrapper around a sign-in; any thread.
#pragma once

#include "model/edge/Edge.h"

#include <QList>
#include <QMetaType>
#include <QNetworkInformation>
#include <QString>

#include <functional>
#include <optional>

// Why a sign-in failed. A successful result carries Other as filler.
enum class SignInFailure : int {
    Credentials = 0,     // the server refused the credentials
    Other = 1,           // anything else, a time-out included
    Tls = 2,             // the failure text points at the TLS layer
    SecretNotStored = 3, // registered, but the secret could not go to the OS keychain
};

// The only texts the sign-in screen ever shows for a failure.
enum class PresentedSignIn : int {
    WrongCredentials = 0,
    Offline = 1,
    Retrying = 2,
};

// One failed line of a multi-line attempt: its zero-based slot and its failure class.
struct LineFailure {
    int line = 0;
    SignInFailure failure = SignInFailure::Other;
    friend bool operator==(const LineFailure &, const LineFailure &) = default;
};

// Callbacks of a single-line attempt; an empty one is skipped.
struct SignInActions {
    std::function<void()> rollback;
    std::function<void()> commit;
    std::function<void()> adopt;
};

// Callbacks of a multi-line attempt; an empty one is skipped.
struct MultiSignInActions {
    std::function<void(int)> rollbackSlot;
    std::function<void()> commit;
    std::function<void(int)> adoptSlot;
};

// How a sign-in arms and restores TLS certificate pinning; an empty callback is skipped.
struct SignInPinPorts {
    std::function<void()> resetRejection;
    std::function<void(const Edge &)> expectEdge;
    std::function<void()> restorePins;
};

// White space removed at both ends; blanks inside stay.
QString trimSignInSecret(const QString &password);
// Credentials when refused; Tls when the text names the TLS layer; else Other.
SignInFailure classifySignInFailure(bool credentialsRefused, const QString &failureText);
// The more severe of the two (SecretNotStored > Credentials > Tls > Other); a on equal rank.
SignInFailure worseFailure(SignInFailure a, SignInFailure b);
PresentedSignIn presentSignIn(SignInFailure failure, bool online);
// The fixed text of a presented result; empty for a value outside the enumeration.
QString presentedSignInText(PresentedSignIn presented);
QString signInFailureText(SignInFailure failure);
QString lineCredentialErrorText();
// What a successful sign-in announces to assistive technology: nothing.
QString signInSuccessNotice();
// False only when the network backend reports the machine disconnected or local-only.
bool signInLocalOnline();
// The same rule over one report; no report (no backend could be loaded) counts as online.
bool localOnlineFrom(std::optional<QNetworkInformation::Reachability> reachability);
// Where signInLocalOnline reads the machine's network state: no value when there is no
// network information backend.
using NetworkReachabilityReader = std::function<std::optional<QNetworkInformation::Reachability>()>;
// Replaces the reader (tests); an empty one puts the system's network information back. Any
// thread; the reader is called in the thread that asks.
void setNetworkReachabilityReader(NetworkReachabilityReader reader);
// Arms the pins of a usable edge and runs the sign-in; true when it started. Otherwise the pin
// state is put back and the result is false.
bool runSignInWithPins(const Edge &edge, const SignInPinPorts &ports, const std::function<bool()> &signIn);

Q_DECLARE_METATYPE(SignInFailure)
Q_DECLARE_METATYPE(LineFailure)
