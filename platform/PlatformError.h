// The error vocabulary every platform client reports failures with; a plain value, any thread.
#pragma once

#include <QMetaType>
#include <QString>

namespace quillet::platform {

// What kind of failure a client reports; the values are fixed.
enum class ErrorKind {
    None = 0,       // the default; never reported
    Network = 1,    // no HTTP reply (refused, unreachable, TLS, time-out, abort) or a refused base URL
    Auth = 2,       // credentials or session refused, no session, or a secret that cannot prove the role
    Validation = 3, // input refused before sending, or by the platform as invalid
    Server = 4,     // a reply with a JSON object body but not the expected status
    Protocol = 5,   // a body that is not a JSON object, or one that lacks what is needed
    Storage = 6,    // the secret store could not give, keep or remove a secret
};

struct PlatformError {
    ErrorKind kind = ErrorKind::None;
    // One short English sentence from the reporting client's fixed texts; never carries a secret.
    QString message;
    // Only the portal client sets it: its session has just ended and the user must sign in again.
    bool signInRequired = false;
};

} // namespace quillet::platform

Q_DECLARE_METATYPE(quillet::platform::PlatformError)
