/*
 * Turns the raw result of a sign-in attempt into a failure class, the class into a presentation,
 * and the presentation into a fixed text. Whether the machine is online comes from a replaceable
 * reader guarded by a mutex, or from Qt's network information when no reader is set. The pin
 * wrapper is independent of that path: it arms the expected peer before the sign-in starts and
 * puts the pins back when nothing was started.
 */
#include "SignInOutcome.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInformation>

using namespace Qt::StringLiterals;

namespace {
// Severity is kept apart from the enumeration's own numbers: Credentials is 0 there but ranks 2
// here, above Tls, which is 2 there and 1 here.
int rank(SignInFailure failure) {
    switch (failure) {
    case SignInFailure::SecretNotStored:
        return 3;
    case SignInFailure::Credentials:
        return 2;
    case SignInFailure::Tls:
        return 1;
    case SignInFailure::Other:
        return 0;
    }
    return 0;
}
} // namespace

QString trimSignInSecret(const QString &password) {
    return password.trimmed();
}

SignInFailure classifySignInFailure(bool credentialsRefused, const QString &failureText) {
    if (credentialsRefused)
        return SignInFailure::Credentials;
    // Matched as substrings in any case: "SSL handshake failed" gives Tls, "Connection timed out"
    // gives Other.
    static const QStringList tlsWords{u"certificate"_s, u"ssl"_s, u"x509"_s, u"verify"_s, u"handshake"_s};
    for (const QString &word : tlsWords) {
        if (failureText.contains(word, Qt::CaseInsensitive))
            return SignInFailure::Tls;
    }
    return SignInFailure::Other;
}

SignInFailure worseFailure(SignInFailure a, SignInFailure b) {
    return rank(a) >= rank(b) ? a : b;
}

PresentedSignIn presentSignIn(SignInFailure failure, bool online) {
    // A refusal is shown even when offline. The other classes, Tls and SecretNotStored included,
    // differ only by the online state.
    if (failure == SignInFailure::Credentials)
        return PresentedSignIn::WrongCredentials;
    return online ? PresentedSignIn::Retrying : PresentedSignIn::Offline;
}

QString presentedSignInText(PresentedSignIn presented) {
    switch (presented) {
    case PresentedSignIn::WrongCredentials:
        return u"Username or password is wrong."_s;
    case PresentedSignIn::Offline:
        return u"No internet connection."_s;
    case PresentedSignIn::Retrying:
        return u"Can't connect right now, retrying\u2026"_s;
    }
    return {};
}

QString signInFailureText(SignInFailure failure) {
    // Online is assumed, so this text is either the wrong-credentials one or the retrying one.
    return presentedSignInText(presentSignIn(failure, true));
}

QString lineCredentialErrorText() {
    return presentedSignInText(PresentedSignIn::WrongCredentials);
}

QString signInSuccessNotice() {
    return {};
}

namespace {
std::optional<QNetworkInformation::Reachability> systemReachability() {
    if (!QNetworkInformation::loadDefaultBackend())
        return std::nullopt;
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return std::nullopt;
    return info->reachability();
}

QMutex s_readerMutex;
NetworkReachabilityReader s_reader; // empty: the system's network information
} // namespace

bool localOnlineFrom(std::optional<QNetworkInformation::Reachability> reachability) {
    if (!reachability)
        return true;
    switch (*reachability) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    return true;
}

void setNetworkReachabilityReader(NetworkReachabilityReader reader) {
    QMutexLocker lock(&s_readerMutex);
    s_reader = std::move(reader);
}

bool signInLocalOnline() {
    NetworkReachabilityReader reader;
    {
        QMutexLocker lock(&s_readerMutex);
        // The reader is copied under the lock and called after it is released: QMutex is not
        // recursive, so a reader that replaced itself would otherwise deadlock.
        reader = s_reader;
    }
    return localOnlineFrom(reader ? reader() : systemReachability());
}

bool runSignInWithPins(const Edge &edge, const SignInPinPorts &ports, const std::function<bool()> &signIn) {
    const bool usable = edge.enabled && !edge.host.isEmpty() && edge.port != 0 && !edge.validPins().isEmpty();
    if (usable) {
        if (ports.resetRejection)
            ports.resetRejection();
        if (ports.expectEdge)
            ports.expectEdge(edge);
        // The expected peer stays armed while the started sign-in runs.
        if (signIn && signIn())
            return true;
    }
    // Reached for an unusable edge and also when signIn is empty or returns false after the edge
    // was armed.
    if (ports.restorePins)
        ports.restorePins();
    return false;
}
