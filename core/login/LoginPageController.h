// The state the sign-in screen shows and the rules of one sign-in attempt: each attempt ends
// once, results of an older attempt never reach the screen, and every failure is shown as one
// of the fixed texts; GUI thread. The real sign-in work is a function given to it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class LoginPageController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int registrationState READ registrationState NOTIFY registrationStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool badIds READ badIds NOTIFY reasonChanged)

public:
    // Numbered like the SDK's registration states; Ok, Cleared and Failed end an attempt.
    enum State : int { None = 0, Progress = 1, Ok = 2, Cleared = 3, Failed = 4, Refreshing = 5 };
    Q_ENUM(State)

    // May be called from any thread, any number of times; only the first terminal report of
    // the current attempt counts.
    using Completion = std::function<void(State state, bool credentialsRefused, const QString &text)>;
    using SignInFunction = std::function<void(const QString &user, const QString &secret, Completion completion)>;

    LoginPageController(SignInFunction signInFunction, std::function<bool()> isOnline, QObject *parent = nullptr);

    int registrationState() const { return m_registrationState; }
    QString errorMessage() const { return m_errorMessage; }
    bool busy() const { return m_busy; }
    bool badIds() const { return m_badIds; }

    Q_INVOKABLE void signIn(const QString &username, const QString &password);
    // Ignored while busy; otherwise clears the page and makes every earlier attempt stale.
    Q_INVOKABLE void resetAfterSignOut();

    void setErrorMessage(const QString &message);
    void setBadIds(bool badIds);
    void setRegistrationState(int state);

signals:
    void busyChanged();
    void errorMessageChanged(const QString &error);
    void registrationStateChanged();
    void reasonChanged();

private:
    void complete(quint64 attempt, State state, bool credentialsRefused, const QString &text);

    SignInFunction m_signInFunction;
    std::function<bool()> m_isOnline;
    quint64 m_attempt = 0;
    bool m_busy = false;
    bool m_badIds = false;
    int m_registrationState = None;
    QString m_errorMessage;
};
