// Built-in check of the sign-in and sign-out road of a test instance: drives the real window,
// signs a throw-away line in without network traffic, signs out through the real button and
// checks that the line's keychain entry went; reports "[QuilletSmoke] " lines. GUI thread.
#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class LoginPage;

class SmokeSignIn : public QObject {
    Q_OBJECT

public:
    enum class Phase { LoginPage = 0, SignIn = 1, MainPage = 2, SignOut = 3, KeychainCheck = 4, Done = 5 };

    static constexpr const char *kOption = "smoke-sign-in";
    // Under the reserved top-level domain for invalid names: nothing can resolve it.
    static constexpr const char *kDomain = "smoke.quillet.invalid";
    // The platform base URL of a run: nothing listens on the loopback discard port.
    static constexpr const char *kLoopbackConsole = "https://127.0.0.1:9";

    // Milliseconds of a monotonic clock; tests step their own.
    using Clock = std::function<qint64()>;

    // True for a non-blank test-instance id and the exact argument "--smoke-sign-in".
    static bool requested(const QStringList &arguments, const QString &testInstanceId);
    // The test line's user name made of the test-instance id.
    static QString username(const QString &testInstanceId);
    static QString phaseName(Phase phase);

    SmokeSignIn(const QString &testInstanceId, QQmlEngine *engine, QQuickWindow *window, QObject *parent = nullptr);

    void start();
    Phase phase() const { return m_phase; }
    QString keyId() const { return m_keyId; }
    // Replaces the clock of the phase limits and of the keychain checks (before start).
    void setClock(Clock clock);

    // Invoked by the queued results of the SDK-thread steps.
    Q_INVOKABLE void signedInOnGuiThread(bool written);
    Q_INVOKABLE void keychainReadOnGuiThread(int attempt, int status);
    Q_INVOKABLE void fail(const QString &reason);
    Q_INVOKABLE void report(const QString &text);

signals:
    // The check ended: every phase passed, or one failed (its reason reported before).
    void finished(bool passed);

private:
    void enter(Phase phase);
    void tick();
    void signInOnModelThread();
    QString currentPageName() const;
    QObject *currentPage() const;
    void clickSignOut();
    void countAccountsAndReadBack();
    void readBackOnModelThread(int attempt);
    qint64 phaseElapsed() const { return m_clock() - m_phaseStart; }
    qint64 keychainElapsed() const { return m_clock() - m_keychainStart; }

    QString m_username;
    QString m_keyId;
    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QTimer m_timer;
    Clock m_clock;
    qint64 m_phaseStart = 0;
    qint64 m_keychainStart = 0;
    Phase m_phase = Phase::LoginPage;
};
