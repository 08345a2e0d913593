#include "LoginPageController.h"

#include "model/auth/SignInOutcome.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

LoginPageController::LoginPageController(SignInFunction signInFunction, std::function<bool()> isOnline, QObject *parent)
    : QObject(parent), m_signInFunction(std::move(signInFunction)), m_isOnline(std::move(isOnline)) {
}

void LoginPageController::signIn(const QString &username, const QString &password) {
    if (m_busy)
        return;
    const QString user = username.trimmed();
    // A password of blanks only counts as empty; any other is used exactly as typed, blanks
    // at its ends included, the same on every sign-in road.
    const QString secret = trimSignInSecret(password).isEmpty() ? QString() : password;
    if (user.isEmpty() || secret.isEmpty()) {
        setErrorMessage(presentedSignInText(PresentedSignIn::WrongCredentials));
        return;
    }
    if (m_isOnline && !m_isOnline()) {
        setErrorMessage(presentedSignInText(PresentedSignIn::Offline));
        return;
    }
    m_busy = true;
    const quint64 attempt = ++m_attempt;
    setErrorMessage(QString());
    setBadIds(false);
    setRegistrationState(None);
    emit busyChanged();
    if (!m_signInFunction) {
        complete(attempt, Failed, false, QString());
        return;
    }
    QPointer<LoginPageController> guard(this);
    m_signInFunction(user, secret, [guard, attempt](State state, bool credentialsRefused, const QString &text) {
        // Posted through the application object, which outlives the controller and lives on
        // the same (GUI) thread: the guard is only read on that thread, when the call runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, attempt, state, credentialsRefused, text] {
                if (guard)
                    guard->complete(attempt, state, credentialsRefused, text);
            },
            Qt::QueuedConnection);
    });
}

void LoginPageController::complete(quint64 attempt, State state, bool credentialsRefused, const QString &text) {
    if (attempt != m_attempt)
        return;
    m_badIds = credentialsRefused;
    emit reasonChanged();
    if (state == Ok || state == Cleared || state == Failed) {
        ++m_attempt;
        m_busy = false;
        emit busyChanged();
        QString message;
        if (state == Ok) {
            message.clear();
        } else if (credentialsRefused) {
            message = presentedSignInText(PresentedSignIn::WrongCredentials);
        } else if (text == presentedSignInText(PresentedSignIn::WrongCredentials) ||
                   text == presentedSignInText(PresentedSignIn::Offline) ||
                   text == presentedSignInText(PresentedSignIn::Retrying)) {
            message = text;
        } else {
            message = presentedSignInText(PresentedSignIn::Retrying);
        }
        setErrorMessage(message);
    }
    setRegistrationState(state);
}

void LoginPageController::resetAfterSignOut() {
    if (m_busy)
        return;
    ++m_attempt;
    m_badIds = false;
    emit reasonChanged();
    setErrorMessage(QString());
    setRegistrationState(None);
}

void LoginPageController::setErrorMessage(const QString &message) {
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged(message);
}

void LoginPageController::setBadIds(bool badIds) {
    m_badIds = badIds;
    emit reasonChanged();
}

void LoginPageController::setRegistrationState(int state) {
    if (m_registrationState == state)
        return;
    m_registrationState = state;
    emit registrationStateChanged();
}
